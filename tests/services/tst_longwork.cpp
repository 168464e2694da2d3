// SPDX-License-Identifier: MIT
// Long work: it runs beside the event loop, the window keeps painting and
// takes no input, a progress window shows after a moment and cancels it.
#include "testmain.h"

#include "services/fileerror.h"
#include "services/longwork.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const LongWorkText Text {QStringLiteral("Открытие файла /x"),
    QStringLiteral("Запись уже началась и не может быть отменена")};

// A widget that counts its paints.
class Painted : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Work that reports `steps` steps of `ms` each, as a slow reader would.
std::function<void(WorkProgress&)> SlowWork(int steps, int ms, std::atomic<int>* reached = nullptr)
{
    return [=](WorkProgress& progress) {
        for (int i = 0; i < steps; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            if (reached)
                reached->store(i + 1);
            progress.report(i + 1, steps);
        }
    };
}

}  // namespace

class LongWorkTest : public QObject {
    Q_OBJECT
private slots:
    void quickWorkShowsNoWindow();
    void slowWorkShowsWhatAndHowFar();
    void cancelStopsTheWork();
    void cancelTooLateIsRefused();
    void cancelJustBeforeNoReturnStops();
    void cancelAndRefusalAgreeAcrossThreads();
    void windowPaintsButTakesNoInput();
    void failureReachesTheCaller();
};

void LongWorkTest::quickWorkShowsNoWindow()
{
    QWidget window;
    window.show();
    std::atomic<bool> ran {false};
    bool seen = false;
    // The timer lives no longer than this test, so a tick still queued when
    // the work returns cannot reach the next test's stack.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] { seen = seen || LongWorkWindow(); });
    poll.start(10);
    // Long enough for the window's event loop to run, well short of the delay.
    const auto work = [&](WorkProgress&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ran = true;
    };
    QVERIFY(RunLongWork(&window, Text, work, 1000));
    QVERIFY(ran);
    QVERIFY(!seen);
    QVERIFY(!LongWorkWindow());
}

void LongWorkTest::slowWorkShowsWhatAndHowFar()
{
    QWidget window;
    window.show();
    QString title;
    int maximum = -1;
    std::atomic<bool> partway {false};  // a value seen between nothing and all
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = LongWorkWindow();
        if (!w)
            return;
        title = w->findChild<QLabel*>(QStringLiteral("what"))->text();
        const auto* bar = w->findChild<QProgressBar*>();
        maximum = bar->maximum();
        if (bar->value() >= 200 && bar->value() < 1000)
            partway = true;
    });
    poll.start(20);
    // Half-way the work waits, boundedly, for the window to have shown it,
    // so that a busy machine that starts the window late still sees it.
    const auto work = [&](WorkProgress& progress) {
        constexpr int Steps = 20;
        for (int i = 1; i <= Steps; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            progress.report(i, Steps);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (i == Steps / 2 && !partway && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    QVERIFY(RunLongWork(&window, Text, work, 50));
    QCOMPARE(title, Text.title);
    QCOMPARE(maximum, 1000);
    QVERIFY(partway);
    QVERIFY(!LongWorkWindow());
}

void LongWorkTest::cancelStopsTheWork()
{
    QWidget window;
    window.show();
    std::atomic<int> reached {0};
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* w = LongWorkWindow()) {
            if (auto* button = w->findChild<QPushButton*>(QStringLiteral("cancel"));
                button && button->isEnabled())
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    poll.start(20);
    QVERIFY(!RunLongWork(&window, Text, SlowWork(500, 10, &reached), 50));
    QVERIFY2(reached.load() < 500, "the work ran to its end");
}

void LongWorkTest::cancelTooLateIsRefused()
{
    QWidget window;
    window.show();
    QString note;
    bool buttonShown = true;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* w = LongWorkWindow()) {
            note = w->findChild<QLabel*>(QStringLiteral("note"))->text();
            auto* button = w->findChild<QPushButton*>(QStringLiteral("cancel"));
            buttonShown = button->isVisible();
            // Escape is what the button would do, and is refused now.
            QTest::keyClick(w, Qt::Key_Escape);
        }
    });
    poll.start(20);
    std::atomic<bool> forbidden {false};
    const bool ended = RunLongWork(
        &window, Text,
        [&](WorkProgress& progress) {
            progress.forbidCancel();
            forbidden = true;
            SlowWork(30, 10)(progress);
        },
        20);
    QVERIFY(ended);
    QCOMPARE(note, Text.noCancel);
    QVERIFY(!buttonShown);
}

// Cancel pressed while the work does something that reports nothing (a
// save that copies the old file aside before it overwrites it) still
// stops the work at the point of no return, before it goes past it.
void LongWorkTest::cancelJustBeforeNoReturnStops()
{
    QWidget window;
    window.show();
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* w = LongWorkWindow()) {
            if (auto* button = w->findChild<QPushButton*>(QStringLiteral("cancel"));
                button && button->isEnabled())
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    poll.start(20);
    std::atomic<bool> pressed {false};
    std::atomic<bool> pastNoReturn {false};
    const bool ended = RunLongWork(
        &window, Text,
        [&](WorkProgress& progress) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!progress.cancelled() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            pressed = progress.cancelled();
            progress.forbidCancel();
            pastNoReturn = true;
        },
        20);
    QVERIFY2(pressed, "the window's Cancel never reached the work");
    QVERIFY(!ended);
    QVERIFY(!pastNoReturn);
}

// A cancel on the window's thread and forbidCancel() on the work's, at the
// same moment, agree on which came first: either the cancel is accepted and
// the work stops at forbidCancel(), or the cancel is refused and the work
// goes on. A cancel accepted that the work did not see would leave the
// window saying "Отмена" over a save that goes on to overwrite the file, and
// is then stopped half-way by its next report. Many rounds, each one started
// on both threads together, so that the two calls overlap.
void LongWorkTest::cancelAndRefusalAgreeAcrossThreads()
{
    constexpr int Rounds = 100000;
    std::vector<WorkProgress> progress(Rounds);
    std::vector<char> accepted(Rounds);
    std::vector<char> stopped(Rounds);
    std::atomic<int> windowAt {-1};
    std::atomic<int> workAt {-1};
    std::thread windowSide([&] {
        for (int i = 0; i < Rounds; ++i) {
            windowAt.store(i);
            while (workAt.load() < i) { }
            accepted[std::size_t(i)] = progress[std::size_t(i)].requestCancel();
        }
    });
    for (int i = 0; i < Rounds; ++i) {
        workAt.store(i);
        while (windowAt.load() < i) { }
        try {
            progress[std::size_t(i)].forbidCancel();
        } catch (const WorkCancelled&) {
            stopped[std::size_t(i)] = 1;
        }
    }
    windowSide.join();
    int disagreed = 0;
    for (int i = 0; i < Rounds; ++i)
        disagreed += accepted[std::size_t(i)] != stopped[std::size_t(i)];
    QCOMPARE(disagreed, 0);
}

void LongWorkTest::windowPaintsButTakesNoInput()
{
    Painted window;
    auto* edit = new QLineEdit(&window);
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    QApplication::processEvents();
    window.paints = 0;
    QTimer poke;
    connect(&poke, &QTimer::timeout, [&] {
        window.update();
        QTest::keyClick(edit, Qt::Key_A);
        QTest::mouseClick(edit, Qt::LeftButton);
    });
    poke.start(20);
    QVERIFY(RunLongWork(&window, Text, SlowWork(20, 10), 1000));
    poke.stop();
    QVERIFY(window.paints > 0);
    QCOMPARE(edit->text(), QString());
    // Input is taken again once the work is done.
    QTest::keyClick(edit, Qt::Key_A);
    QCOMPARE(edit->text(), QStringLiteral("a"));
}

void LongWorkTest::failureReachesTheCaller()
{
    QWidget window;
    bool caught = false;
    try {
        RunLongWork(&window, Text,
            [](WorkProgress&) { throw FileError(QStringLiteral("Не удается прочитать файл /x")); });
    } catch (const FileError& e) {
        caught = e.message() == QStringLiteral("Не удается прочитать файл /x");
    }
    QVERIFY(caught);
}

CHARCODES_TEST_MAIN(LongWorkTest)
#include "tst_longwork.moc"
