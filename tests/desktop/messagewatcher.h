// SPDX-License-Identifier: MIT
#pragma once
// Answers every message box that a test's actions bring up, as a user would
// (Enter), and keeps its text. A modal box runs its own event loop inside
// the handler that showed it, so it has to be answered from a timer.

#include <QObject>
#include <QStringList>
#include <QTimer>

class MessageWatcher : public QObject {
    Q_OBJECT
public:
    MessageWatcher();

    // The text of each box answered so far, in order.
    QStringList texts() const { return texts_; }

private:
    void answer();

    QTimer timer_;
    QStringList texts_;
};
