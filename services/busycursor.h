// SPDX-License-Identifier: MIT
#pragma once

#include <QCursor>
#include <QGuiApplication>

// Shows the busy cursor for as long as it lives. Without a GUI application
// (the command-line converter saves through the same code) there is no
// cursor to show, and Qt would abort on making one.
class BusyCursor {
public:
    BusyCursor()
        : shown_(qGuiApp != nullptr)
    {
        if (shown_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool shown_;
};
