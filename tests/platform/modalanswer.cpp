// SPDX-License-Identifier: MIT
#include "modalanswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

// Polling runs on single-shot timers that rearm themselves, so it continues inside the nested
// event loop of a dialog opened after construction, and the object must live until then.
ModalAnswer::ModalAnswer(int key) : key_(key) { QTimer::singleShot(10, this, &ModalAnswer::poll); }

void ModalAnswer::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        // After 300 misses, roughly three seconds, polling stops for good and answered_ stays
        // false.
        if (++tries_ < 300)
            QTimer::singleShot(10, this, &ModalAnswer::poll);
        return;
    }
    objectName_ = modal->objectName();
    title_ = modal->windowTitle();
    geometry_ = modal->frameGeometry();
    if (auto* label = modal->findChild<QLabel*>(QStringLiteral("text"))) {
        text_ = label->text();
        labelWidth_ = label->width();
    }
    for (const QLabel* label : modal->findChildren<QLabel*>())
        hasPixmap_ = hasPixmap_ || !label->pixmap().isNull();
    for (const QAbstractButton* button : modal->findChildren<QAbstractButton*>())
        buttons_ << button->text();
    // Everything is noted before the key press, since that key may close the window.
    answered_ = true;
    QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
    QTest::keyClick(target, Qt::Key(key_));
}
