#include "window/filedrop.h"

#include "platform/errorreport.h"

#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QUrl>

FileDrop::FileDrop(const files::Document& document, QObject* parent)
    : QObject(parent), document_(document) {}

QString FileDrop::FirstLocalPath(const QMimeData* mime) {
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

bool FileDrop::Take(QDropEvent* event) {
    if (FirstLocalPath(event->mimeData()).isEmpty())
        return false;
    // Opening only reads the file. A move accepted here would tell the
    // source to delete its original, so a drag that offers no copy (or at
    // least a link) is refused.
    const Qt::DropActions offered = event->possibleActions();
    if (offered & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (offered & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    event->accept();
    return true;
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return Take(static_cast<QDropEvent*>(event));
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!Take(drop))
            return false;
        // The rest of a drop of several files is ignored without a word.
        const QString path = FirstLocalPath(drop->mimeData());
        ReportErrors([&] { files::OpenPath(document_, path); });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
