// SPDX-License-Identifier: MIT
// A word dragged a few lines down in the input pane of the real window, in
// the middle of 1 GB of text in 80-byte lines: from the mouse press on the
// selected word to the repainted output pane, and beside it, in the same
// run, a keystroke at the same place to the repainted output pane. A drag
// should answer as a keystroke does, whatever the size of the text.
//
// The system's drag loop cannot run offscreen, so the pane's drag runner
// stands in for it and sends the enter, move and drop events to the pane's
// viewport, as the loop would. Runs offscreen unless QT_QPA_PLATFORM says
// otherwise.
//
//   bench_textdrag [MB]   (default 1024)

#include "panepoint.h"
#include "services/errorreport.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Times {
    double median = 0;
    double worst = 0;
};

Times Summary(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Lines of 77 letters and spaces, each a word of 6 and a space repeated,
// with CR LF: the same block over and over, so that the text is made fast.
std::string MakeText(std::size_t bytes)
{
    std::mt19937 random(1251);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string block;
    for (int line = 0; line < 1024; ++line) {
        for (int word = 0; word < 11; ++word) {
            for (int i = 0; i < 6; ++i)
                block += char(letter(random));
            block += ' ';
        }
        block += "\r\n";
    }
    std::string text;
    text.reserve(bytes + block.size());
    while (text.size() < bytes)
        text += block;
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
    Application app(argc, argv);

    constexpr int Repeats = 41;
    TForm1 form;
    Form1 = &form;
    form.show();
    InputPane* pane = form.Memo1;
    {
        QElapsedTimer clock;
        clock.start();
        pane->LoadFromFile(TextBuffer::fromFileBytes(MakeText(std::size_t(megabytes) << 20)));
        std::printf("%lld MB of text, %d lines, loaded in %.1f s\n", megabytes,
            pane->lines().count(), clock.nsecsElapsed() / 1e9);
    }
    pane->setFocus();
    QWidget* vp = pane->viewport();

    // The middle of the text, at the start of a line, in sight.
    const int line = pane->lines().count() / 2;
    const std::int64_t start = pane->textBuffer().lineStart(line);
    pane->setSelection(start, start);
    QCoreApplication::processEvents();

    // Keystrokes there: a letter and its Backspace, alternately.
    std::vector<double> keys;
    for (int i = 0; i < Repeats + 1; ++i) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(pane, i % 2 == 0 ? Qt::Key_A : Qt::Key_Backspace);
        form.Memo2->viewport()->repaint();
        QCoreApplication::processEvents();
        if (i > 0)  // the first moves the gap of the text here
            keys.push_back(clock.nsecsElapsed() / 1e6);
    }

    // The first word of the line dragged to the start of the line three
    // down, then taken back by Ctrl+Z (not timed).
    const std::int64_t target = pane->textBuffer().lineStart(line + 3);
    QPoint drop;
    pane->setDragRunner([&](QDrag& drag, Qt::DropActions offered, Qt::DropAction) {
        const QMimeData* mime = drag.mimeData();
        QDragEnterEvent enter(drop, offered, mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(drop, offered, mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &move);
        QDropEvent dropped(QPointF(drop), offered, mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &dropped);
        return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
    });
    std::vector<double> drags;
    bool moved = true;
    for (int i = 0; i < Repeats; ++i) {
        pane->setSelection(start, start + 7);
        drop = PointAt(*pane, target);
        const QPoint press = PointAt(*pane, start + 3);
        QElapsedTimer clock;
        clock.start();
        QTest::mousePress(vp, Qt::LeftButton, {}, press);
        QTest::mouseMove(vp, drop);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, drop);
        form.Memo2->viewport()->repaint();
        QCoreApplication::processEvents();
        drags.push_back(clock.nsecsElapsed() / 1e6);
        // Lines of 77 bytes: the word of 7 left one and joined the other.
        moved = moved && pane->lineLength(line) == 70 && pane->lineLength(line + 3) == 84;
        QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    }
    if (!moved) {
        std::fprintf(stderr, "the word was not moved\n");
        return 1;
    }

    const Times key = Summary(keys);
    const Times dragged = Summary(drags);
    std::printf("to the repainted output pane, ms (median / worst)\n");
    std::printf("%-28s %8.3f / %7.3f\n", "keystroke", key.median, key.worst);
    std::printf(
        "%-28s %8.3f / %7.3f\n", "drag of a word, 3 lines on", dragged.median, dragged.worst);
    std::printf("drag / keystroke: %.2f\n", dragged.median / key.median);
    Form1 = nullptr;
    return 0;
}
