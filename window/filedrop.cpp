// SPDX-License-Identifier: MIT
#include "window/filedrop.h"

#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QUrl>

FileDrop::FileDrop(QObject* parent)
    : QObject(parent)
{
}

QByteArray FileDrop::FirstLocalPath(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls()) {
        // toLocalFile() would decode the name as UTF-8 and lose every byte
        // that is not; the percent-encoded path holds the bytes themselves.
        if (url.isLocalFile())
            return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    }
    return {};
}

bool FileDrop::Take(QDropEvent* event)
{
    // Opening only reads the file. A move accepted here would tell the
    // source to delete its original, so a drag that offers no copy (or at
    // least a link) is refused.
    const Qt::DropActions offered = event->possibleActions();
    if (offered & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
    } else if (offered & Qt::LinkAction) {
        event->setDropAction(Qt::LinkAction);
    } else {
        event->ignore();
        return false;
    }
    event->accept();
    return true;
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drag = static_cast<QDropEvent*>(event);
    const QByteArray path = FirstLocalPath(drag->mimeData());
    if (path.isEmpty())
        return false;
    // A file never goes on to the widget, even when refused: the input pane
    // would paste its name and take it as a move.
    // The rest of a drop of several files is ignored without a word.
    if (Take(drag) && type == QEvent::Drop)
        emit dropped(path);
    return true;
}
