/*
 * Works out the program's title from its file name and shows a modal message box under that title.
 * ShowMessage builds the box on the stack, sizes and centres it on the active window's screen, and
 * runs its own event loop until the user closes it, so the caller's code waits there.
 */
#include "platform/message.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

QString ApplicationTitle() { return ApplicationTitleFor(QCoreApplication::applicationFilePath()); }

QString ApplicationTitleFor(const QString& programPath) {
    QString name = QFileInfo(programPath).fileName();
    // The first dot counts, not the last: "codes.tar.gz" gives "Codes". A name that begins with a
    // dot becomes empty and is returned so.
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

namespace {

QScreen* screenForMessage() {
    if (QWidget* active = QApplication::activeWindow())
        if (QScreen* s = active->screen())
            return s;
    return QGuiApplication::primaryScreen();
}

}  // namespace

void ShowMessage(const QString& text) {
    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ShowMessage"));
    box.setWindowTitle(ApplicationTitle());
    box.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint);
    box.setModal(true);

    QScreen* screen = screenForMessage();
    // The fixed rectangle stands in when there is no screen to ask.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);

    auto* label = new QLabel(text, &box);
    label->setObjectName(QStringLiteral("text"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMaximumWidth(available.width() / 2);

    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(label);
    layout->addLayout(buttons);
    // Ties the box's size to its layout, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The size must be settled before the move, since centring uses the box's own rectangle.
    box.adjustSize();
    box.move(available.center() - box.rect().center());
    ok->setFocus();
    // A busy cursor of the interrupted command must not hide that the box
    // waits for the user.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    // Override cursors form a stack: the arrow is pushed over the busy cursor and popped
    // afterwards, which brings the busy one back. Without one, nothing may be popped.
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (busy)
        QGuiApplication::restoreOverrideCursor();
}
