// SPDX-License-Identifier: MIT
#pragma once
// The default error report: an exception that escapes a handler ends that
// handler, its text is shown in a message box, and the program carries on.

#include <QApplication>

#include <functional>

// Runs `handler`; whatever it throws is reported and goes no further.
void ReportErrors(const std::function<void()>& handler);

// The application object. Catches what escapes any event handler, so that no
// exception crosses the Qt event loop.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
