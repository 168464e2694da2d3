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
// which shows once the work has taken `showAfterMs`, and a question the work
// asks. The window's quit is still heard (its close box, and the shortcut of
// an action of it whose menu role is QAction::QuitRole): the work is
// cancelled where it still can be, and once it has ended and nothing modal
// is up any more, the window closes. True when the work ran to its end;
// false when it was cancelled. Whatever else the work threw is thrown again
// here, on the caller's thread.
bool RunLongWork(QWidget* window, const LongWorkText& text,
    const std::function<void(WorkProgress&)>& work, int showAfterMs = 300);

// From the work's thread: runs `question` (which shows a modal box and
// returns the user's answer) on the window's thread and returns its answer.
// Meanwhile the progress window is out of the way, so that the question
// takes the input and nothing shows over it; the window's quit given in the
// question answers it as its escape would. Called on the window's thread,
// it just asks.
bool AskDuringLongWork(const std::function<bool()>& question);

// The one progress window for the work in hand, for tests that answer it;
// null while none shows.
QWidget* LongWorkWindow();
