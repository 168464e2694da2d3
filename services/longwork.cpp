// SPDX-License-Identifier: MIT
#include "services/longwork.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <thread>

namespace {

constexpr int RefreshMs = 50;  // how often the progress window looks at the work

QPointer<QDialog> CurrentWindow;

// Keeps every input event from the windows there were when the work began,
// so nothing can change the text or start another command while the work
// reads or writes it. Windows the work brought (its progress window, a
// question it asks) take input as usual; paint and other events go through,
// so every window stays drawn.
class InputBlocker : public QObject {
public:
    InputBlocker()
        : before_(QGuiApplication::topLevelWindows())
    {
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!IsInput(event->type()))
            return false;
        const QWindow* window = WindowOf(watched);
        return !window || before_.contains(const_cast<QWindow*>(window));
    }

private:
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
        setWindowModality(Qt::WindowModal);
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

protected:
    // Escape and the close box mean what the button means.
    void reject() override { cancel(); }

private:
    void cancel()
    {
        if (!progress_.requestCancel())
            return;
        button_->setEnabled(false);
        label_->setText(text_.title + QStringLiteral(" Отмена…"));
    }

    const LongWorkText& text_;
    WorkProgress& progress_;
    QLabel* label_;
    QLabel* note_;
    QProgressBar* bar_;
    QPushButton* button_;
};

}  // namespace

bool RunLongWork(QWidget* window, const LongWorkText& text,
    const std::function<void(WorkProgress&)>& work, int showAfterMs)
{
    WorkProgress progress;
    std::exception_ptr failure;
    bool cancelled = false;
    QEventLoop loop;
    std::atomic<bool> finished {false};

    std::thread worker([&] {
        try {
            work(progress);
        } catch (const WorkCancelled&) {
            cancelled = true;
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QPointer<QDialog> shown;
    {
        const InputBlocker blocker;
        QTimer show;
        show.setSingleShot(true);
        QObject::connect(&show, &QTimer::timeout, &loop, [&] {
            auto* w = new ProgressWindow(window, text, progress);
            shown = w;
            CurrentWindow = w;
            w->show();
        });
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
            if (auto* w = static_cast<ProgressWindow*>(shown.data()))
                w->refresh();
        });
        show.start(showAfterMs);
        refresh.start(RefreshMs);
        if (!finished.load())
            loop.exec();
        worker.join();
    }
    delete shown.data();

    if (failure)
        std::rethrow_exception(failure);
    return !cancelled;
}

QWidget* LongWorkWindow()
{
    return CurrentWindow.data();
}
