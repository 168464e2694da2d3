// SPDX-License-Identifier: MIT
#include "messagewatcher.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

MessageWatcher::MessageWatcher()
{
    connect(&timer_, &QTimer::timeout, this, &MessageWatcher::answer);
    timer_.start(10);
}

void MessageWatcher::answer()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // The program's message box: a dialog named ShowMessage with its text in
    // a label named "text".
    if (modal->objectName() == QLatin1String("ShowMessage")) {
        if (auto* label = modal->findChild<QLabel*>(QStringLiteral("text")))
            texts_ << label->text();
        else
            texts_ << QStringLiteral("<message box without its text>");
        QTest::keyClick(modal, Qt::Key_Return);
        return;
    }
    // Anything else a drop brings up is a fault of its own; name it so the
    // comparison of texts shows it, and close it so the test goes on.
    texts_ << QStringLiteral("<unexpected %1>").arg(modal->metaObject()->className());
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}
