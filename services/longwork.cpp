// SPDX-License-Identifier: MIT
#include "services/longwork.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr int RefreshMs = 50;  // how often the progress window looks at the work

QPointer<QDialog> CurrentWindow;

// Keeps every input event from the windows there were when the work began,
// so nothing can change the text or start another command while the work
// reads or writes it. Windows the work brought (its progress window, a
// question it asks) take input as usual; paint and other events go through,
// so every window stays drawn. The window's quit alone is heard, by its
// close box and by the shortcut of its quit action (QAction::QuitRole): it
// goes to `quit`, for the work to stop and the window to close after it.
class InputBlocker : public QObject {
public:
    InputBlocker(QWidget* window, std::function<void()> quit)
        : before_(QGuiApplication::topLevelWindows())
        , window_(window)
        , quit_(std::move(quit))
    {
        if (window)
            for (const QAction* action : window->findChildren<QAction*>())
                if (action->menuRole() == QAction::QuitRole)
                    quitKeys_ += action->shortcuts();
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!IsInput(event->type()))
            return false;
        const QWindow* window = WindowOf(watched);
        if (window && isQuit(window, event)) {
            event->ignore();
            quit_();
            return true;
        }
        return !window || before_.contains(const_cast<QWindow*>(window));
    }

private:
    bool isQuit(const QWindow* window, const QEvent* event) const
    {
        const bool ours = window_ && window == window_->window()->windowHandle();
        if (event->type() == QEvent::Close)
            return ours;
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        // From the window, or from the progress window in front of it.
        if (!ours && before_.contains(const_cast<QWindow*>(window)))
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QKeySequence& quit : quitKeys_)
            if (quit.matches(pressed) == QKeySequence::ExactMatch)
                return true;
        return false;
    }

    // The top-level window an event for `object` goes to.
    static const QWindow* WindowOf(QObject* object)
    {
        for (QObject* o = object; o; o = o->parent()) {
            if (auto* window = qobject_cast<QWindow*>(o)) {
                while (window->parent())
                    window = window->parent();
                return window;
            }
            if (auto* widget = qobject_cast<QWidget*>(o))
                return widget->window()->windowHandle();
        }
        return nullptr;
    }

    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

    const QWindowList before_;
    QPointer<QWidget> window_;
    std::function<void()> quit_;
    QList<QKeySequence> quitKeys_;
};

class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget* parent, const LongWorkText& text, WorkProgress& progress)
        : QDialog(parent)
        , text_(text)
        , progress_(progress)
    {
        setObjectName(QStringLiteral("longWorkProgress"));
        setWindowTitle(text.title);
        // Not modal: the input blocker already keeps input from the window,
        // and modality would also keep from it the quit that is heard (its
        // close box), and from a question the work asks, its answer.
        setWindowModality(Qt::NonModal);
        auto* layout = new QVBoxLayout(this);
        label_ = new QLabel(text.title, this);
        label_->setObjectName(QStringLiteral("what"));
        layout->addWidget(label_);
        bar_ = new QProgressBar(this);
        bar_->setRange(0, 1000);
        bar_->setFormat(QStringLiteral("%p %"));
        layout->addWidget(bar_);
        note_ = new QLabel(this);
        note_->setObjectName(QStringLiteral("note"));
        note_->hide();
        layout->addWidget(note_);
        button_ = new QPushButton(QStringLiteral("Отмена"), this);
        button_->setObjectName(QStringLiteral("cancel"));
        layout->addWidget(button_, 0, Qt::AlignRight);
        connect(button_, &QPushButton::clicked, this, &ProgressWindow::cancel);
        refresh();
    }

    void refresh()
    {
        const int perMille = progress_.perMille();
        if (perMille < 0) {
            bar_->setRange(0, 0);
        } else {
            bar_->setRange(0, 1000);
            bar_->setValue(perMille);
        }
        if (!progress_.cancellable() && !progress_.cancelled() && button_->isVisible()) {
            button_->hide();
            note_->setText(text_.noCancel);
            note_->show();
        }
    }

    void cancel()
    {
        if (!progress_.requestCancel())
            return;
        button_->setEnabled(false);
        label_->setText(text_.title + QStringLiteral(" Отмена…"));
    }

protected:
    // Escape and the close box mean what the button means.
    void reject() override { cancel(); }

private:
    const LongWorkText& text_;
    WorkProgress& progress_;
    QLabel* label_;
    QLabel* note_;
    QProgressBar* bar_;
    QPushButton* button_;
};

// What the window's thread knows of the work under way.
struct Run;

// A question from the work's thread, handed to the window's thread under a
// lock of its own. A queued call that carried it would be made on the
// work's thread and read on the window's in an order only Qt's event queue
// keeps, which the thread checker cannot see; the call by name carries
// nothing of ours.
class QuestionPost : public QObject {
    Q_OBJECT
public:
    explicit QuestionPost(Run& run)
        : run_(run)
    {
    }
    // The work's side: asks, and waits for the answer.
    bool ask(const std::function<bool()>& question);
    Q_INVOKABLE void answerPending();

private:
    Run& run_;
    std::mutex mutex_;
    const std::function<bool()>* question_ = nullptr;
    std::shared_ptr<std::promise<bool>> answer_;
};

struct Run {
    QObject* context = nullptr;  // lives on the window's thread
    QuestionPost* questions = nullptr;
    QPointer<ProgressWindow> shown;
    std::function<void()> showNow;
    bool asking = false;
    bool showDue = false;  // the delay went by while a question was up
};

// Set before the work's thread starts and reset after it has ended, so that
// thread may read it.
Run* CurrentRun = nullptr;

// Answers the question up as its escape would: the window is to quit.
void DeclineQuestion()
{
    const QPointer<QWidget> modal = QApplication::activeModalWidget();
    QMetaObject::invokeMethod(
        qApp,
        [modal] {
            if (auto* box = qobject_cast<QMessageBox*>(modal.data()); box && box->escapeButton())
                box->escapeButton()->click();
            else if (auto* dialog = qobject_cast<QDialog*>(modal.data()))
                dialog->reject();
        },
        Qt::QueuedConnection);
}

// Closes `window` once nothing modal is up any more: the message the command
// ends with is read first.
void CloseWhenFree(QWidget* window)
{
    auto* timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer] {
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return;
        timer->deleteLater();
        window->close();
    });
    timer->start(RefreshMs);
}

}  // namespace

bool RunLongWork(QWidget* window, const LongWorkText& text,
    const std::function<void(WorkProgress&)>& work, int showAfterMs)
{
    WorkProgress progress;
    std::exception_ptr failure;
    bool cancelled = false;
    QEventLoop loop;
    std::atomic<bool> finished {false};
    bool quit = false;

    Run run;
    run.context = &loop;
    QuestionPost questions(run);
    run.questions = &questions;
    run.showNow = [&] {
        auto* w = new ProgressWindow(window, text, progress);
        run.shown = w;
        CurrentWindow = w;
        if (quit)
            w->cancel();
        w->show();
    };
    Run* const outer = std::exchange(CurrentRun, &run);

    std::thread worker([&] {
        try {
            work(progress);
        } catch (const WorkCancelled&) {
            cancelled = true;
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true);
        // By name, so that the call carries nothing made on this thread.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });

    {
        const InputBlocker blocker(window, [&] {
            // Stopped where it still can be; otherwise it ends as it would.
            quit = true;
            if (run.shown)
                run.shown->cancel();
            else
                progress.requestCancel();
            if (run.asking)
                DeclineQuestion();
        });
        QTimer show;
        show.setSingleShot(true);
        QObject::connect(&show, &QTimer::timeout, &loop, [&] {
            if (run.asking)
                run.showDue = true;
            else
                run.showNow();
        });
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
            if (run.shown)
                run.shown->refresh();
        });
        show.start(showAfterMs);
        refresh.start(RefreshMs);
        if (!finished.load())
            loop.exec();
        worker.join();
    }
    CurrentRun = outer;
    delete run.shown.data();
    if (quit && window)
        CloseWhenFree(window);

    if (failure)
        std::rethrow_exception(failure);
    return !cancelled;
}

bool QuestionPost::ask(const std::function<bool()>& question)
{
    // The answer comes back through a promise, an ordering the standard
    // library gives, which the thread checker sees as well as the program.
    // Both sides hold it, so it outlives its last use on either.
    const auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    {
        const std::lock_guard lock(mutex_);
        question_ = &question;
        answer_ = answer;
    }
    QMetaObject::invokeMethod(this, "answerPending", Qt::QueuedConnection);
    return answered.get();
}

void QuestionPost::answerPending()
{
    const std::function<bool()>* question = nullptr;
    std::shared_ptr<std::promise<bool>> answer;
    {
        const std::lock_guard lock(mutex_);
        question = std::exchange(question_, nullptr);
        answer = std::move(answer_);
    }
    if (!question)
        return;
    // The question has the screen and the input to itself: the progress
    // window would stand over it and take its keys.
    run_.asking = true;
    if (run_.shown)
        run_.shown->hide();
    bool value = false;
    std::exception_ptr failure;
    try {
        value = (*question)();
    } catch (...) {
        failure = std::current_exception();
    }
    run_.asking = false;
    if (run_.shown)
        run_.shown->show();
    else if (run_.showDue)
        run_.showNow();
    if (failure)
        answer->set_exception(failure);
    else
        answer->set_value(value);
}

bool AskDuringLongWork(const std::function<bool()>& question)
{
    Run* const run = CurrentRun;
    if (!run || QThread::currentThread() == qApp->thread())
        return question();
    return run->questions->ask(question);
}

QWidget* LongWorkWindow()
{
    return CurrentWindow.data();
}

#include "longwork.moc"
