// SPDX-License-Identifier: MIT
#pragma once
// Work too long for an event handler: Open and Save of large files. It runs on
// a thread of its own while the window goes on repainting but takes no input;
// after a moment a progress window says what is being done and how far it
// is, with a button "Отмена". The handler that started the work waits for it,
// so to the rest of the program it is one step, as before.

#include "services/workprogress.h"

#include <QString>

#include <functional>

class QWidget;

struct LongWorkText {
    QString title;  // what is being done, shown in the progress window
    // Shown in place of the button once the work can no longer be cancelled.
    QString noCancel;
};

// Runs `work` on a thread of its own and waits for it, the event loop
// running. No input reaches any window meanwhile but the progress window,
// which shows once the work has taken `showAfterMs`. True when the work ran to
// its end; false when the user cancelled it. Whatever else the work threw is
// thrown again here, on the caller's thread.
bool RunLongWork(QWidget* window, const LongWorkText& text,
    const std::function<void(WorkProgress&)>& work, int showAfterMs = 300);

// The one progress window for the work in hand, for tests that answer it;
// null while none shows.
QWidget* LongWorkWindow();
