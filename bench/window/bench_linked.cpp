// SPDX-License-Identifier: MIT
// What linking the panes costs a keystroke, on the real window: a selection
// grown and shrunk by Shift+Left and Shift+Right at the end of a text it
// covers whole, with its codes marked in the output pane and the output
// following the caret, beside the same keystrokes with the output showing
// the same codes unlinked ("Перевести" with immediate mode off), in the same
// run. Texts: one line of 100 MB, and 50 million short lines (sizes in MB and
// millions of lines as arguments, for a smaller run).
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "bench/timing.h"
#include "services/errorreport.h"
#include "window/Unit1.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Shift+Left and Shift+Right alternately, each to the repainted panes; and,
// for `typing`, a letter and its Backspace.
Times Time(TForm1& form, int keystrokes, bool typing)
{
    std::vector<double> ms;
    QCoreApplication::processEvents();
    for (int i = 0; i < keystrokes; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (typing)
            QTest::keyClick(form.Memo1, i % 2 == 0 ? Qt::Key_A : Qt::Key_Backspace);
        else
            QTest::keyClick(
                form.Memo1, i % 2 == 0 ? Qt::Key_Left : Qt::Key_Right, Qt::ShiftModifier);
        form.Memo1->viewport()->repaint();
        form.Memo2->viewport()->repaint();
        QCoreApplication::processEvents();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    return Summary(ms);
}

void SelectAllByKeys(TForm1& form)
{
    QTest::keyClick(form.Memo1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
}

void Run(const char* name, std::string text, int keystrokes)
{
    TForm1 form;
    Form1 = &form;
    form.show();
    QElapsedTimer clock;
    clock.start();
    form.Memo1->LoadFromFile(TextBuffer::fromFileBytes(std::move(text)));
    const double loaded = clock.nsecsElapsed() / 1e9;
    form.Memo1->setFocus();

    // An edit at the end first, linked, with no selection.
    QTest::keyClick(form.Memo1, Qt::Key_End, Qt::ControlModifier);
    const Times typing = Time(form, keystrokes, true);

    SelectAllByKeys(form);
    const bool marked = form.Memo2->hasMarked();
    const Times linked = Time(form, keystrokes, false);

    form.N10->trigger();  // immediate mode off: the output empty
    form.Button1Click();  // the same codes, unlinked
    SelectAllByKeys(form);
    const bool unmarked = !form.Memo2->hasMarked();
    const Times unlinked = Time(form, keystrokes, false);

    std::printf("%-22s %6.1f s %8.3f / %7.3f %8.3f / %7.3f %7.2f %8.3f / %7.3f %s\n", name, loaded,
        linked.median, linked.worst, unlinked.median, unlinked.worst,
        linked.median / unlinked.median, typing.median, typing.worst,
        marked && unmarked ? "" : "(marks wrong)");
    std::fflush(stdout);
    Form1 = nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 100;
    const long long millions = argc > 2 ? std::atoll(argv[2]) : 50;
    Application app(argc, argv);
    constexpr int Keystrokes = 41;

    std::printf("keystroke to repainted panes, ms (median / worst); the selection covers the "
                "whole text\n");
    std::printf("%-22s %8s %18s %18s %7s %18s\n", "text", "load", "select, linked",
        "select, unlinked", "ratio", "type, linked");
    char name[64];
    std::snprintf(name, sizeof name, "one line of %lld MB", megabytes);
    Run(name, std::string(std::size_t(megabytes) << 20, 'a'), Keystrokes);
    std::snprintf(name, sizeof name, "%lld M lines", millions);
    std::string lines;
    lines.reserve(std::size_t(millions) * 1000000 * 3);
    for (long long i = 0; i < millions * 1000000; ++i)
        lines += "ab\n";
    lines += "end";
    Run(name, std::move(lines), Keystrokes);
    return 0;
}
