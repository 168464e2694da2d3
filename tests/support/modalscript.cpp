// SPDX-License-Identifier: MIT
#include "modalscript.h"

#include "services/longwork.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

// Polls every 5 ms for the active modal window and answers it with the next planned step. The
// planning methods append to steps_ and return the script so that calls can be chained; next_
// counts the steps taken. Each window is recorded before it is answered, and one that does not fit
// the plan is noted in problems_ and closed all the same, so that the code that opened it can go
// on and the test fails with a reason instead of hanging.
ModalScript::ModalScript(QWidget* window)
    : window_(window)
{
    connect(&timer_, &QTimer::timeout, this, &ModalScript::poll);
    timer_.start(5);
}

ModalScript& ModalScript::acceptFile(const QString& name, int filterIndex)
{
    steps_.append({Step::AcceptFile, name, filterIndex, Qt::Key_Return, {}});
    return *this;
}

ModalScript& ModalScript::cancelFile()
{
    steps_.append({Step::CancelFile, {}, -1, Qt::Key_Return, {}});
    return *this;
}

ModalScript& ModalScript::answerFile(std::function<void(QFileDialog*)> answer)
{
    steps_.append({Step::AnswerFile, {}, -1, Qt::Key_Return, std::move(answer)});
    return *this;
}

ModalScript& ModalScript::answerMessage(int key)
{
    steps_.append({Step::AnswerMessage, {}, -1, key, {}});
    return *this;
}

ModalScript& ModalScript::answerEveryMessage()
{
    everyMessage_ = true;
    return *this;
}

ModalScript& ModalScript::watch(const QString& path)
{
    watched_ = path;
    return *this;
}

bool ModalScript::finished() const
{
    return next_ == steps_.size() && problems_.isEmpty();
}

bool ModalScript::waitFinished(int ms)
{
    // Only the steps are waited for: a problem does not end the wait early, but it makes the
    // result false.
    const bool allTaken = QTest::qWaitFor([this] { return next_ == steps_.size(); }, ms);
    return allTaken && problems_.isEmpty();
}

QString ModalScript::problems() const
{
    QStringList all = problems_;
    // Names the first step not taken, counting from 1: with one of three taken it reads "step 2
    // never came (1 of 3 steps taken)". All kinds but AnswerMessage wait for a file dialog.
    if (next_ < steps_.size()) {
        const QString missing = steps_[next_].step == Step::AnswerMessage
            ? QStringLiteral("the message box")
            : QStringLiteral("the file dialog");
        all.append(QStringLiteral("%1 of step %2 never came (%3 of %4 steps taken)")
                       .arg(missing)
                       .arg(next_ + 1)
                       .arg(next_)
                       .arg(steps_.size()));
    }
    return all.join(QStringLiteral("; "));
}

QStringList ModalScript::messageTexts() const
{
    QStringList texts;
    for (const MessageSeen& seen : messages)
        texts.append(seen.text);
    return texts;
}

void ModalScript::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // A window that is not visible is left for a later poll, since it could be neither read
    // properly nor answered by key.
    if (!modal || !modal->isVisible())
        return;
    // The progress window of a long command is no box to answer: it goes by
    // itself, and the tests that cancel it press its button themselves.
    if (modal == LongWorkWindow())
        return;
    if (auto* dialog = qobject_cast<QFileDialog*>(modal))
        handleFileDialog(dialog);
    else
        handleMessage(modal);
}

void ModalScript::handleFileDialog(QFileDialog* dialog)
{
    DialogSeen seen;
    seen.save = dialog->acceptMode() == QFileDialog::AcceptSave;
    seen.title = dialog->windowTitle();
    // "fileNameEdit" is the name Qt's own file dialog gives its name field; a native dialog of the
    // platform has no such child widget.
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        seen.typedName = edit->text();
    seen.directory = dialog->directory().absolutePath();
    seen.selectedFilter = dialog->selectedNameFilter();
    seen.nameFilters = dialog->nameFilters();
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            seen.texts << label->text();
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty())
            seen.texts << button->text();
    dialogs.append(seen);

    // A file dialog while a message box is due is out of order. It is cancelled without using up
    // the step, which still waits for its message box.
    if (next_ >= steps_.size() || steps_[next_].step == Step::AnswerMessage) {
        problems_.append(QStringLiteral("unexpected file dialog"));
        dialog->reject();
        return;
    }
    // Counted as taken before it is acted on, so a dialog that then refuses the name leaves a
    // problem behind and not a missing step.
    const Planned planned = steps_[next_++];
    if (planned.step == Step::CancelFile) {
        dialog->reject();
        return;
    }
    if (planned.step == Step::AnswerFile) {
        planned.answer(dialog);
        // The answer has to close the dialog itself; one left open would be found again by the
        // next poll and taken for the next step.
        if (dialog->isVisible()) {
            problems_.append(QStringLiteral("the file dialog was left open"));
            dialog->reject();
        }
        return;
    }
    if (planned.filterIndex >= 0)
        dialog->selectNameFilter(dialog->nameFilters().value(planned.filterIndex));
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) {
        problems_.append(QStringLiteral("file dialog without a name field"));
        dialog->reject();
        return;
    }
    // As when the user types into the name field: what was selected in the
    // list before no longer counts.
    for (auto* view : dialog->findChildren<QAbstractItemView*>())
        if (view->selectionModel())
            view->selectionModel()->clearSelection();
    edit->setFocus();
    edit->setText(planned.name);
    // Enter in the name field accepts the dialog as a user would, with the dialog's own checks of
    // the name. If it is still visible afterwards, the name was not accepted.
    QTest::keyClick(edit, Qt::Key_Return);
    if (dialog->isVisible()) {
        problems_.append(QStringLiteral("file dialog refused the name ") + planned.name);
        dialog->reject();
    }
}

void ModalScript::handleMessage(QWidget* box)
{
    MessageSeen seen;
    seen.objectName = box->objectName();
    seen.title = box->windowTitle();
    seen.geometry = box->frameGeometry();
    // The program's own box is recognised by its label "text", and only then is a label width
    // recorded. A QMessageBox gives its text directly, and any other window the texts of all its
    // labels.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("text"))) {
        seen.text = label->text();
        seen.labelWidth = label->width();
    } else if (auto* messageBox = qobject_cast<QMessageBox*>(box)) {
        seen.text = messageBox->text();
    } else {
        QStringList labels;
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                labels.append(label->text());
        seen.text = labels.join(QLatin1Char('\n'));
    }
    for (const QLabel* label : box->findChildren<QLabel*>())
        seen.hasPixmap = seen.hasPixmap || !label->pixmap().isNull();
    for (const QAbstractButton* button : box->findChildren<QAbstractButton*>())
        seen.buttons << button->text();
    if (window_)
        seen.windowTitle = window_->windowTitle();
    if (const QCursor* cursor = QGuiApplication::overrideCursor())
        seen.overrideCursor = cursor->shape();
    // Read before the key is pressed, so it shows what was on disk while the user was being told.
    // A file that exists but cannot be opened leaves the bytes empty with watchedExists true.
    if (!watched_.isEmpty()) {
        QFile file(watched_);
        seen.watchedExists = file.exists();
        if (file.open(QIODevice::ReadOnly))
            seen.watchedBytes = file.readAll();
    }
    messages.append(seen);

    int key = Qt::Key_Return;
    // An unplanned box still gets Enter, and it is a problem unless every step is done and
    // answerEveryMessage was asked for. If a file dialog is due and a message comes first, the
    // message is noted and next_ stays where it is.
    if (next_ < steps_.size() && steps_[next_].step == Step::AnswerMessage)
        key = steps_[next_++].key;
    else if (!everyMessage_ || next_ < steps_.size())
        problems_.append(QStringLiteral("unexpected message: ") + seen.text);
    // The program's boxes are all its ShowMessage; anything else is a fault
    // of its own, named so the failure says what came up.
    if (seen.objectName != QLatin1String("ShowMessage") && !qobject_cast<QMessageBox*>(box))
        problems_.append(QStringLiteral("unexpected %1 \"%2\"")
                             .arg(QLatin1String(box->metaObject()->className()), seen.objectName));

    // The key goes to the focused widget inside the box, as from a keyboard, so Space reaches a
    // focused button. A focus outside the box is passed over, or the key would land in another
    // window.
    QWidget* target = QApplication::focusWidget();
    if (!target || !box->isAncestorOf(target))
        target = box;
    QTest::keyClick(target, Qt::Key(key));
    // A box that ignored the key is closed by force, because its event loop would otherwise keep
    // the test from going on.
    if (box->isVisible()) {
        problems_.append(QStringLiteral("the key did not close the message box"));
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->reject();
        else
            box->close();
    }
}
