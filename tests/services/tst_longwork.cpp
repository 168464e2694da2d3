// SPDX-License-Identifier: MIT
// Long work: it runs beside the event loop, the window keeps painting and
// takes no input, a progress window shows after a moment and cancels it.
#include "testmain.h"

#include "services/fileerror.h"
#include "services/longwork.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <optional>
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
    void cancelShowsOnlyWhenTaken_data();
    void cancelShowsOnlyWhenTaken();
    void cancelAndRefusalAgreeAcrossThreads();
    void windowPaintsButTakesNoInput();
    void failureReachesTheCaller();
    void questionTakesTheInput_data();
    void questionTakesTheInput();
    void quitIsHeard_data();
    void quitIsHeard();
    void quitKeyOfAnotherWindowIsNotHeard();
    void windowQuitDuringWorkWaitsForTheLastMessage();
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

void LongWorkTest::cancelShowsOnlyWhenTaken_data()
{
    QTest::addColumn<bool>("late");
    QTest::newRow("Cancel while it can stop") << false;
    QTest::newRow("Escape after the point of no return") << true;
}

// The progress window says what became of a cancel: taken, it says
// "Отмена…" with its button greyed until the work stops, never that the
// work cannot be stopped; refused, it says nothing of a cancel.
void LongWorkTest::cancelShowsOnlyWhenTaken()
{
    QFETCH(bool, late);
    QWidget window;
    window.show();
    std::atomic<bool> pressed {false};
    QString label;
    bool buttonHidden = false, toldNoCancel = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = LongWorkWindow();
        if (!w)
            return;
        label = w->findChild<QLabel*>(QStringLiteral("what"))->text();
        auto* note = w->findChild<QLabel*>(QStringLiteral("note"));
        auto* button = w->findChild<QPushButton*>(QStringLiteral("cancel"));
        if (!pressed) {
            if (late)
                QTest::keyClick(w, Qt::Key_Escape);
            else if (button->isVisible() && button->isEnabled())
                QTest::mouseClick(button, Qt::LeftButton);
            else
                return;
            pressed = true;
            return;
        }
        buttonHidden = buttonHidden || !button->isVisible();
        toldNoCancel = toldNoCancel || (note->isVisible() && note->text() == Text.noCancel);
    });
    poll.start(20);
    const bool ended = RunLongWork(
        &window, Text,
        [&](WorkProgress& progress) {
            if (late)
                progress.forbidCancel();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!pressed && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // A stretch that reports nothing, as a copy aside does.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            progress.report(1, 2);
        },
        20);
    QVERIFY2(pressed, "the progress window never showed");
    QCOMPARE(ended, late);
    if (late) {
        QCOMPARE(label, Text.title);
    } else {
        QCOMPARE(label, Text.title + QStringLiteral(" Отмена…"));
        QVERIFY2(!buttonHidden, "the button went while the cancel was under way");
        QVERIFY2(!toldNoCancel, "a cancel under way was said to be impossible");
    }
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

void LongWorkTest::questionTakesTheInput_data()
{
    QTest::addColumn<QString>("answer");  // a button clicked, or a key pressed
    QTest::addColumn<bool>("yes");
    QTest::newRow("Записать clicked") << "Записать" << true;
    QTest::newRow("Отмена clicked") << "Отмена" << false;
    QTest::newRow("Return") << "Return" << true;
    QTest::newRow("Escape") << "Escape" << false;
    // The window's quit, given in the question: its escape, and the window
    // closes once the work is over.
    QTest::newRow("Ctrl+X") << "Ctrl+X" << false;
}

// A question the work asks comes while the progress window would show, and
// is answered long after its delay: by mouse and keyboard through the
// window system, as a user answers, so that a window modal over it would
// swallow the answer. Nothing shows over the question, and the progress
// window comes back after it.
void LongWorkTest::questionTakesTheInput()
{
    QFETCH(QString, answer);
    QFETCH(bool, yes);
    QWidget window;
    auto* quit = new QAction(QStringLiteral("Выход"), &window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    quit->setMenuRole(QAction::QuitRole);
    window.addAction(quit);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QElapsedTimer sinceAsked;
    QElapsedTimer answeredAt;
    qint64 answerTook = -1;
    bool coveredWhileAsked = false;
    bool answered = false;
    bool shownAfter = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible())
                box = b;
        if (!box) {
            shownAfter =
                shownAfter || (answered && LongWorkWindow() && LongWorkWindow()->isVisible());
            return;
        }
        if (!sinceAsked.isValid())
            sinceAsked.start();
        coveredWhileAsked =
            coveredWhileAsked || (LongWorkWindow() && LongWorkWindow()->isVisible());
        if (sinceAsked.elapsed() < 400 || answered)
            return;
        answered = true;
        answeredAt.start();
        QWindow* handle = box->windowHandle();
        if (answer == "Return") {
            QTest::keyClick(handle, Qt::Key_Return);
        } else if (answer == "Escape") {
            QTest::keyClick(handle, Qt::Key_Escape);
        } else if (answer == "Ctrl+X") {
            QTest::keyClick(handle, Qt::Key_X, Qt::ControlModifier);
        } else {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == answer)
                    QTest::mouseClick(
                        handle, Qt::LeftButton, {}, button->mapTo(box, button->rect().center()));
        }
    });
    poll.start(20);
    // Should the answer never arrive, the box goes after a while all the
    // same, so that the test fails rather than hang.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible())
                b->done(QMessageBox::Cancel);
    });
    giveUp.start(10000);
    std::optional<bool> said;
    const bool ended = RunLongWork(
        &window, Text,
        [&](WorkProgress& progress) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            said = AskDuringLongWork([&] {
                QMessageBox box(QMessageBox::NoIcon, QStringLiteral("charcodes"),
                    QStringLiteral("Все равно записать?"), QMessageBox::NoButton, &window);
                QPushButton* write =
                    box.addButton(QStringLiteral("Записать"), QMessageBox::AcceptRole);
                QPushButton* cancel =
                    box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
                box.setDefaultButton(write);
                box.setEscapeButton(cancel);
                box.exec();
                answerTook = answeredAt.isValid() ? answeredAt.elapsed() : -1;
                return box.clickedButton() == write;
            });
            // Long enough for the progress window to be seen again.
            SlowWork(25, 20)(progress);
        },
        50);
    // The quit cancels what follows too.
    QCOMPARE(ended, answer != "Ctrl+X");
    QVERIFY2(answered, "the question never came");
    QVERIFY2(said.has_value(), "the work asked nothing");
    QCOMPARE(*said, yes);
    QVERIFY2(!coveredWhileAsked, "the progress window showed over the question");
    // Whatever the answer, the question goes with it, not when it gives up.
    QVERIFY2(answerTook >= 0 && answerTook < 3000, qPrintable(QString::number(answerTook)));
    QVERIFY(shownAfter || answer == "Ctrl+X");
    QVERIFY(!LongWorkWindow());
    QCOMPARE(QTest::qWaitFor([&] { return !window.isVisible(); }, answer == "Ctrl+X" ? 5000 : 300),
        answer == "Ctrl+X");
}

void LongWorkTest::quitIsHeard_data()
{
    QTest::addColumn<QString>("how");  // "Ctrl+X" or "close box"
    QTest::addColumn<QString>(
        "where");  // "window", "window behind the progress window", "progress window"
    QTest::addColumn<bool>("cancellable");
    QTest::newRow("Ctrl+X") << "Ctrl+X"
                            << "window" << true;
    QTest::newRow("Ctrl+X past cancelling") << "Ctrl+X"
                                            << "window" << false;
    QTest::newRow("the close box") << "close box"
                                   << "window" << true;
    QTest::newRow("the close box past cancelling") << "close box"
                                                   << "window" << false;
    QTest::newRow("Ctrl+X in the progress window") << "Ctrl+X"
                                                   << "progress window" << true;
    QTest::newRow("Ctrl+X in the progress window past cancelling") << "Ctrl+X"
                                                                   << "progress window" << false;
    QTest::newRow("Ctrl+X in the window behind the progress window")
        << "Ctrl+X"
        << "window behind the progress window" << true;
    QTest::newRow("the close box behind the progress window past cancelling")
        << "close box"
        << "window behind the progress window" << false;
}

// The window's quit is heard while the work runs, through the window system
// as a user gives it: the work stops where it still may, and the window
// closes once the work is over, never in the middle of it.
void LongWorkTest::quitIsHeard()
{
    QFETCH(QString, how);
    QFETCH(QString, where);
    QFETCH(bool, cancellable);
    QWidget window;
    auto* quit = new QAction(QStringLiteral("Выход"), &window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    quit->setShortcutContext(Qt::WindowShortcut);
    quit->setMenuRole(QAction::QuitRole);
    window.addAction(quit);
    connect(quit, &QAction::triggered, &window, &QWidget::close);
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const bool withProgress = where != "window";
    std::atomic<int> reached {0};
    bool given = false;
    bool closedDuringWork = false;
    QTimer poke;
    connect(&poke, &QTimer::timeout, [&] {
        closedDuringWork = closedDuringWork || !window.isVisible();
        if (given || reached.load() < 3)
            return;
        QWidget* progressWindow = LongWorkWindow();
        if (withProgress && (!progressWindow || !progressWindow->isVisible()))
            return;
        given = true;
        QWindow* to =
            where == "progress window" ? progressWindow->windowHandle() : window.windowHandle();
        if (how == "close box")
            to->close();
        else
            QTest::keyClick(to, Qt::Key_X, Qt::ControlModifier);
    });
    poke.start(10);
    const bool ended = RunLongWork(
        &window, Text,
        [&](WorkProgress& progress) {
            if (!cancellable)
                progress.forbidCancel();
            SlowWork(300, 10, &reached)(progress);
        },
        withProgress ? 20 : 5000);
    poke.stop();
    QVERIFY2(given, "the quit was never given");
    QVERIFY(!closedDuringWork);
    QCOMPARE(ended, !cancellable);
    QCOMPARE(reached.load() == 300, !cancellable);
    QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
}

namespace {

// A window with the quit action a main window has: Ctrl+X closes it.
void AddQuit(QWidget& window)
{
    auto* quit = new QAction(QStringLiteral("Выход"), &window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    quit->setShortcutContext(Qt::WindowShortcut);
    quit->setMenuRole(QAction::QuitRole);
    window.addAction(quit);
    QObject::connect(quit, &QAction::triggered, &window, &QWidget::close);
}

}  // namespace

// Ctrl+X in another window the work found up (a dialog of the window) is
// input like any other there, kept from it: the window does not quit.
void LongWorkTest::quitKeyOfAnotherWindowIsNotHeard()
{
    QWidget window;
    AddQuit(window);
    window.resize(300, 100);
    window.show();
    QWidget other;
    other.resize(200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    std::atomic<int> reached {0};
    bool given = false;
    QTimer poke;
    connect(&poke, &QTimer::timeout, [&] {
        if (given || reached.load() < 3)
            return;
        given = true;
        QTest::keyClick(other.windowHandle(), Qt::Key_X, Qt::ControlModifier);
    });
    poke.start(10);
    const bool ended = RunLongWork(&window, Text, SlowWork(30, 10, &reached), 5000);
    QVERIFY(given);
    QVERIFY(ended);
    QCOMPARE(reached.load(), 30);
    QTest::qWait(300);
    QVERIFY(window.isVisible());
}

// Quit during the work closes the window after it, but only once the
// message the command ends with has been read.
void LongWorkTest::windowQuitDuringWorkWaitsForTheLastMessage()
{
    QWidget window;
    AddQuit(window);
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::atomic<int> reached {0};
    bool given = false;
    QTimer poke;
    connect(&poke, &QTimer::timeout, [&] {
        if (given || reached.load() < 3)
            return;
        given = true;
        QTest::keyClick(window.windowHandle(), Qt::Key_X, Qt::ControlModifier);
    });
    poke.start(10);
    const bool ended = RunLongWork(
        &window, Text,
        [&](WorkProgress& progress) {
            progress.forbidCancel();
            SlowWork(30, 10, &reached)(progress);
        },
        5000);
    poke.stop();
    QVERIFY(given);
    QVERIFY(ended);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("charcodes"), QStringLiteral("Сохранено"),
        QMessageBox::Ok, &window);
    bool visibleUnderTheMessage = false;
    QTimer::singleShot(400, &box, [&] {
        visibleUnderTheMessage = window.isVisible();
        box.done(QMessageBox::Ok);
    });
    box.exec();
    QVERIFY2(visibleUnderTheMessage, "the window closed under its last message");
    QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
}

CHARCODES_TEST_MAIN(LongWorkTest)
#include "tst_longwork.moc"
