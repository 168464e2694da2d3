#pragma once
// A fresh main window and an empty temporary folder for each test case, and
// what the tests compare of the window before and after a command.

#include "window/Unit1.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

class ModalScript;

// The parts of the window a file command may change.
struct FormState {
    QString title;
    std::string input;
    std::vector<std::string> output;

    static FormState of(const TForm1& form);
    bool operator==(const FormState&) const = default;
};
// A readable account of how two states differ, for failure messages.
QString Describe(const FormState& state);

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
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<QTemporaryDir> dir_;
};

// Gives a test program the application object the program itself uses, so
// that errors reach the same default report.
#define CHARCODES_GUI_TEST_MAIN(TestClass)        \
    int main(int argc, char** argv)               \
    {                                             \
        Application app(argc, argv);              \
        TestClass test;                           \
        return QTest::qExec(&test, argc, argv);   \
    }

// For a command run in a child process: 0 when `script` ran to its end,
// showed exactly `messages` and the window is back in `before`; otherwise 1,
// with the reason on stderr.
int ChildVerdict(const ModalScript& script, const QStringList& messages, const TForm1& form,
                 const FormState& before);
