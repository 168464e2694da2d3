// SPDX-License-Identifier: MIT
#pragma once
// Answers the next modal window from the event loop, as a user would: waits
// for it to appear, notes what it shows, then presses a key in it.

#include <QObject>
#include <QRect>
#include <QStringList>
#include <QString>

class QWidget;

class ModalAnswer : public QObject {
public:
    // Starts watching; `key` is pressed in the modal window once it shows.
    explicit ModalAnswer(int key);

    bool answered() const { return answered_; }
    QString objectName() const { return objectName_; }
    QString title() const { return title_; }
    QString text() const { return text_; }         // of the QLabel "text", if any
    QRect geometry() const { return geometry_; }
    QStringList buttons() const { return buttons_; }
    int labelWidth() const { return labelWidth_; }
    bool hasPixmap() const { return hasPixmap_; }

private:
    void poll();
    int key_;
    int tries_ = 0;
    bool answered_ = false;
    QString objectName_;
    QString title_;
    QString text_;
    QRect geometry_;
    QStringList buttons_;
    int labelWidth_ = 0;
    bool hasPixmap_ = false;
};
