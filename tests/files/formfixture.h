// SPDX-License-Identifier: MIT
#pragma once
// A fresh main window and an empty temporary folder for each test case, and
// file commands run in a child process.

#include "childprocess.h"
#include "formstate.h"
#include "testmain.h"
#include "window.h"
#include "window/Unit1.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

class ModalScript;

class FormFixture {
public:
    // A new window, shown, and a new temporary folder. CurrentFileName is
    // emptied, as at start.
    void setUp();
    void tearDown();

    TForm1& form() { return *form_; }
    QString folder() const { return dir_->path(); }
    QString path(const QString& name) const { return dir_->filePath(name); }

    // Opens `path` through the menu and the open dialog; true when exactly
    // the opening happened (no message).
    bool open(const QString& path);

private:
    Form form_;
    std::unique_ptr<QTemporaryDir> dir_;
};

// One file command run in a fresh window in a child process (see
// childprocess.h), which checks that it showed exactly `message` and left the
// window as it was.
struct ChildCommand {
    QString menu;  // "open", "save", "saveAs", or "drop" (OpenPath of dialogName)
    QString title;  // the window title first; empty: as at start
    QStringList inputLines;  // ASCII lines appended to the input pane first...
    int repeat = 1;  // ...this many times
    QString dialogName;  // typed into the file dialog; empty: no dialog
    // The message box expected, each answered with Enter; several are
    // joined by Then, in the order they come.
    QString message;
    static constexpr QChar Then = QChar(0x1F);
    // When not 0, the command runs with only this much more address space
    // than the child has used so far.
    long long memoryHeadroom = 0;
};
// 0 when the command went as expected; otherwise not, with the reason on stderr.
int RunCommandInChild(const ChildCommand& command, const ChildLimits& limits);
// The same, returning at once with the child's pid; see WaitChild.
pid_t StartCommandInChild(const ChildCommand& command, const ChildLimits& limits);
// The child's side: runs the command its arguments describe.
int ChildMain(int argc, char** argv);
