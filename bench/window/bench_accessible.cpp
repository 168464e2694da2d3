// SPDX-License-Identifier: MIT
// What a screen reader asks at every keystroke, on a large text in the real
// window: the caret offset, the line and the word at the caret, through the
// panes' own accessibility interfaces, beside a plain keystroke at the end of
// the input pane until the output pane has repainted, timed in the same run.
// The text (1000 MB by default, `bench_accessible MB` for another size) is
// made in a temporary folder in lines of 60-100 bytes.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "bench/timing.h"
#include "disk/readfile.h"
#include "services/errorreport.h"
#include "window/Unit1.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Lines of 60-100 bytes of Latin and Cyrillic letters, digits and spaces,
// written a piece at a time so that only the pane holds the whole text.
bool WriteText(const QString& path, std::size_t bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937 random(1251);
    std::uniform_int_distribution<int> length(60, 100);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> latin('a', 'z');
    std::uniform_int_distribution<int> cyrillic(0xC0, 0xFF);
    std::string piece;
    std::size_t written = 0;
    while (written < bytes) {
        piece.clear();
        while (piece.size() < (std::size_t(16) << 20)) {
            const int n = length(random);
            for (int i = 0; i < n; ++i) {
                const int kind = pick(random);
                piece += kind == 0 ? ' ' : char(kind == 1 ? latin(random) : cyrillic(random));
            }
            piece += "\r\n";
        }
        if (file.write(piece.data(), qint64(piece.size())) != qint64(piece.size()))
            return false;
        written += piece.size();
    }
    return true;
}

// Milliseconds of each of `times` runs of `what`, median.
double Time(int times, const std::function<void(int)>& what)
{
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer clock;
        clock.start();
        what(i);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    return Median(ms);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 1000;
    Application app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath("input.txt");
    if (!WriteText(path, std::size_t(megabytes) << 20)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 2;
    }

    TForm1 form;
    Form1 = &form;
    form.show();
    QElapsedTimer opening;
    opening.start();
    form.Memo1->LoadFromFile(disk::ReadText(path));
    form.Memo2->viewport()->repaint();
    QCoreApplication::processEvents();
    const double openSeconds = opening.nsecsElapsed() / 1e9;
    QFile::remove(path);
    form.Memo1->setFocus();
    // At the end of the last line, before the final break.
    QTest::keyClick(form.Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_Left);
    QCoreApplication::processEvents();

    QAccessibleTextInterface* input =
        QAccessible::queryAccessibleInterface(form.Memo1)->textInterface();
    QAccessibleTextInterface* output =
        QAccessible::queryAccessibleInterface(form.Memo2)->textInterface();

    // A keystroke and its undoing, alternately, so the text keeps its size.
    const auto keystroke = [&](int i) {
        QTest::keyClick(form.Memo1, i % 2 == 0 ? Qt::Key_A : Qt::Key_Backspace);
        form.Memo2->viewport()->repaint();
        QCoreApplication::processEvents();
    };
    int s = 0, e = 0;
    qint64 sink = 0;
    const auto caretQuestions = [&](QAccessibleTextInterface* text) {
        sink += text->cursorPosition();
        sink += text->textAtOffset(-2, QAccessible::LineBoundary, &s, &e).size();
        sink += text->textAtOffset(-2, QAccessible::WordBoundary, &s, &e).size();
        sink += text->characterCount();
    };

    std::printf("%ld MB in %d lines, opened and painted in %.1f s\n", megabytes,
        form.Memo1->lines().count(), openSeconds);
    std::printf("%-62s %9s %8s\n", "", "ms", "/ key");
    const double key = Time(40, keystroke);
    const auto row = [&](const char* what, double ms) {
        // Below a microsecond the figure is the clock's.
        std::printf("%-62s %9.4f %8.4f\n", what, ms, ms / key);
        std::fflush(stdout);
    };
    row("keystroke at the end, until the output pane repainted", key);
    row("input pane: caret offset, line and word at the caret, count",
        Time(200, [&](int) { caretQuestions(input); }));
    row("input pane: those questions just after a keystroke", [&] {
        std::vector<double> ms;
        for (int i = 0; i < 40; ++i) {
            keystroke(i);
            QElapsedTimer clock;
            clock.start();
            caretQuestions(input);
            ms.push_back(clock.nsecsElapsed() / 1e6);
        }
        return Median(ms);
    }());

    // In the output pane the offset of a line is the sum of all the lines
    // before it: counted once, when first asked, then kept, and counted again
    // only where an edit changed the text.
    row("output pane: first questions after the load (counts it all)",
        Time(1, [&](int) { caretQuestions(output); }));
    row("output pane, caret at its start: the questions again",
        Time(200, [&](int) { caretQuestions(output); }));
    form.Memo2->setFocus();
    QTest::keyClick(form.Memo2, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form.Memo2, Qt::Key_Up);
    row("output pane, caret on its last line: the questions",
        Time(200, [&](int) { caretQuestions(output); }));
    // An edit at the end, then the reader asks again, deep in the pane.
    row("output pane, caret on its last line, after a keystroke", [&] {
        std::vector<double> ms;
        for (int i = 0; i < 40; ++i) {
            keystroke(i);
            form.Memo2->setFocus();
            QTest::keyClick(form.Memo2, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(form.Memo2, Qt::Key_Up);
            QElapsedTimer clock;
            clock.start();
            caretQuestions(output);
            ms.push_back(clock.nsecsElapsed() / 1e6);
            form.Memo1->setFocus();
        }
        return Median(ms);
    }());
    std::printf("(checksum %lld)\n", (long long)sink);
    Form1 = nullptr;
    return 0;
}
