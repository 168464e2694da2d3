// SPDX-License-Identifier: MIT
#include "window/find.h"

#include "codepage/cp1251.h"
#include "panes/inputpane.h"
#include "window/dialoglook.h"
#include "window/findcontrols.h"
#include "window/findpattern.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Places tried in one step, a few milliseconds at the speed of a scan; a
// slice takes steps until its time is up.
constexpr std::int64_t StepPlaces = std::int64_t(8) << 20;
// The clock is read only between steps, so a slice can overrun this by as much as one step takes.
constexpr int SliceMilliseconds = 20;

}  // namespace

// Moves the dialog only up or down, and only when it is visible and its frame overlaps the rows of
// the match. Where neither side has room for it, it stays where it is.
void KeepClear(QWidget& dialog, const InputPane& pane, Position from, Position to)
{
    if (!dialog.isVisible())
        return;
    // The caret's row, grown to every row the match lies on, across the
    // whole pane: a match scrolled sideways is still on those rows.
    const QRect caret = pane.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const TextBuffer& text = pane.textBuffer();
    const int caretLine = text.lineOf(pane.caretPosition());
    const int first = text.lineOf(from);
    const int last = text.lineOf(to);
    const int h = std::max(caret.height(), 1);
    const int top = caret.top() - (caretLine - first) * h;
    const int bottom = caret.bottom() + (last - caretLine) * h;
    const QRect inPane(0, std::max(top, 0), pane.width(), std::min(bottom, pane.height()) - top);
    // The dialog's frame is in screen coordinates, so the rows are brought to the same ones before
    // the two are compared.
    const QRect rows(pane.mapToGlobal(inPane.topLeft()), inPane.size());
    const QRect frame = dialog.frameGeometry();
    if (!frame.intersects(rows))
        return;
    const QScreen* screen = pane.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    constexpr int Gap = 8;
    // Both are positions for the top of the frame. For rows from 300 to 315 and a frame 200 high,
    // above is 300 - 8 - 200 = 92 and below is 315 + 8 + 1 = 324; a frame now at 250 goes below,
    // 74 pixels away against 158.
    const int above = rows.top() - Gap - frame.height();
    const int below = rows.bottom() + Gap + 1;
    // With no screen known, both sides count as having room.
    const bool fitsAbove = room.isNull() || above >= room.top();
    const bool fitsBelow = room.isNull() || below + frame.height() <= room.bottom() + 1;
    int y = frame.top();
    if (fitsAbove && fitsBelow)
        y = frame.top() - above < below - frame.top() ? above : below;
    else if (fitsAbove)
        y = above;
    else if (fitsBelow)
        y = below;
    else
        return;
    dialog.move(dialog.pos() + QPoint(0, y - frame.top()));
}

// The dialog keeps references to the text and the pane. The text must outlive it, since the
// destructor still calls the text.
FindDialog::FindDialog(const TextDocument& text, InputPane& pane, QWidget* parent)
    : QDialog(parent)
    , text_(text)
    , pane_(pane)
    , fold_(cp1251::CaseFoldTable())
    , stepPlaces_(StepPlaces)
    , sliceMilliseconds_(SliceMilliseconds)
{
    setWindowTitle(QStringLiteral("Найти"));
    ClassicDialogLook(this);

    what = new QPlainTextEdit(this);
    what->setTabChangesFocus(true);
    what->setLineWrapMode(QPlainTextEdit::NoWrap);
    what->setToolTip(QStringLiteral(
        "Enter — найти далее, Shift+Enter — найти ранее, Ctrl+Enter — перенос строки"));
    const int lines = 3;
    what->setFixedHeight(what->fontMetrics().lineSpacing() * lines
        + 2 * (what->frameWidth() + int(what->document()->documentMargin())));
    // The filter sees Enter before the field does, which would otherwise take it as a line break.
    what->installEventFilter(this);
    auto* whatLabel = new QLabel(QStringLiteral("Что:"), this);
    whatLabel->setBuddy(what);

    const PatternControls pattern = MakePatternControls(this);
    asText = pattern.asText;
    asCodes = pattern.asCodes;
    radix = pattern.radix;
    matchCase = pattern.matchCase;

    nextButton = new QPushButton(QStringLiteral("Найти далее"), this);
    nextButton->setDefault(true);
    previousButton = new QPushButton(QStringLiteral("Найти ранее"), this);
    stopButton = new QPushButton(QStringLiteral("Стоп"), this);
    closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    status = MakeNotes(this);
    QHBoxLayout* kind = pattern.kind;
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {nextButton, previousButton, stopButton, closeButton})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(whatLabel, 0, 0, Qt::AlignTop);
    grid->addWidget(what, 0, 1);
    grid->addLayout(kind, 1, 1);
    grid->addWidget(matchCase, 2, 1);
    grid->addLayout(buttons, 0, 2, 4, 1);
    grid->addWidget(status, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    what->setMinimumWidth(what->fontMetrics().averageCharWidth() * 36);

    connect(
        nextButton, &QPushButton::clicked, this, [this] { findNext(search::Direction::Forward); });
    connect(previousButton, &QPushButton::clicked, this,
        [this] { findNext(search::Direction::Backward); });
    connect(stopButton, &QPushButton::clicked, this, &FindDialog::stop);
    connect(closeButton, &QPushButton::clicked, this, &FindDialog::close);
    connect(asCodes, &QRadioButton::toggled, this, &FindDialog::updateControls);
    text_.addListener(this);
    // Each timeout runs one slice, which starts the timer again only if the find is still running.
    // At interval 0 the event loop handles waiting input between slices, so Stop and edits get
    // through.
    slices_.setSingleShot(true);
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &FindDialog::runSlice);
    updateControls();
}

FindDialog::~FindDialog()
{
    text_.removeListener(this);
}

void FindDialog::start(convert::Radix codes)
{
    radix->setCurrentIndex(radix->findData(int(codes)));
    present();
    what->selectAll();
}

void FindDialog::present()
{
    show();
    raise();
    activateWindow();
    what->setFocus(Qt::OtherFocusReason);
}

// A slice takes at least one step, so with 0 milliseconds it is exactly one step of the given
// places.
void FindDialog::setSlice(std::int64_t places, int milliseconds)
{
    stepPlaces_ = places;
    sliceMilliseconds_ = milliseconds;
}

QString FindDialog::note() const
{
    return status->text();
}

// Reads the field into bytes, sets up the find and runs its first slice at once, so a short search
// is over before this returns. The dialog may stay hidden throughout; it is shown when there is
// something to correct, to stop or to tell.
void FindDialog::findNext(search::Direction direction)
{
    // A find under way goes on undisturbed, and the new request is dropped.
    if (find_)
        return;
    const QString field = what->toPlainText();
    if (field.isEmpty()) {
        present();
        finish(QStringLiteral("Введите, что искать."));
        return;
    }
    // Kept for the whole find, because the choice of text or codes can change before runSlice
    // words its result.
    fromCodes_ = asCodes->isChecked();
    const FindBytes bytes = fromCodes_
        ? BytesOfCodes(field, convert::Radix(radix->currentData().toInt()))
        : BytesOfText(field);
    if (!bytes.error.isEmpty() || bytes.bytes.empty()) {
        present();
        finish(bytes.error.isEmpty() ? QStringLiteral("Введите коды.") : bytes.error);
        return;
    }

    const bool caseless = !fromCodes_ && !matchCase->isChecked();
    const std::int64_t from = std::min(pane_.anchorPosition(), pane_.caretPosition());
    const std::int64_t to = std::max(pane_.anchorPosition(), pane_.caretPosition());
    direction_ = direction;
    // Starting at the far edge of the selection keeps a repeated find from returning the same
    // match: with 5 to 8 selected, forward starts at 8 and backward at 5.
    find_.emplace(search::Pattern(bytes.bytes, caseless ? &fold_ : nullptr), direction,
        direction == search::Direction::Forward ? to : from, text_.text().size());
    status->setText(QStringLiteral("Поиск…"));
    updateControls();
    runSlice();
}

void FindDialog::runSlice()
{
    if (!find_)
        return;
    QElapsedTimer clock;
    clock.start();
    const search::Halves text = search::HalvesOf(text_.text());
    search::Find::State state = search::Find::State::Running;
    // The step comes before the look at the clock, so every slice makes progress however short its
    // time.
    while ((state = find_->step(text, stepPlaces_)) == search::Find::State::Running
        && clock.elapsed() < sliceMilliseconds_) { }

    if (state == search::Find::State::Running) {
        status->setText(QStringLiteral("Поиск… %1 %").arg(int(find_->progress() * 100)));
        // A long find shows where it can be stopped.
        if (!isVisible())
            present();
        slices_.start();
        return;
    }
    if (state == search::Find::State::NotFound) {
        // The find is cleared before finish(), since updateControls() enables Stop by it and
        // findNext() refuses to start while it is set.
        find_.reset();
        if (!isVisible())
            present();
        finish(
            fromCodes_ ? QStringLiteral("Коды не найдены.") : QStringLiteral("Текст не найден."));
        return;
    }

    // The results are copied out first, as the reset below destroys the find that holds them.
    const std::int64_t start = find_->matchStart();
    const std::int64_t end = start + find_->matchLength();
    const bool wrapped = find_->wrapped();
    find_.reset();
    // The caret at the end the find went towards, where the next one starts.
    if (direction_ == search::Direction::Forward)
        pane_.setSelection(start, end);
    else
        pane_.setSelection(end, start);
    QString note;
    if (wrapped) {
        note = direction_ == search::Direction::Forward
            ? QStringLiteral("Достигнут конец текста, поиск продолжен с начала. ")
            : QStringLiteral("Достигнуто начало текста, поиск продолжен с конца. ");
        if (!isVisible())
            present();
    }
    // Lines count from 0 in the buffer and from 1 in the message.
    note += QStringLiteral("Найдено в строке %1.").arg(text_.text().lineOf(start) + 1);
    // Comes after the selection is set, because it measures from the caret's new place, and after
    // present(), because it leaves a hidden dialog alone.
    KeepClear(*this, pane_, start, end);
    finish(note);
}

// Every attempt ends here, even one refused for its input. Callers clear find_ beforehand, and the
// signal goes out last, when the note and the controls are already up to date.
void FindDialog::finish(const QString& note)
{
    slices_.stop();
    status->setText(note);
    updateControls();
    emit findEnded();
}

void FindDialog::stop()
{
    if (!find_)
        return;
    find_.reset();
    finish(QStringLiteral("Поиск остановлен."));
}

// The find was set up with the size of the old text and its positions refer to that text, so it
// cannot be carried on in the changed one.
void FindDialog::endOnEdit()
{
    if (!find_)
        return;
    find_.reset();
    finish(QStringLiteral("Текст изменился, поиск остановлен."));
}

void FindDialog::updateControls()
{
    stopButton->setEnabled(find_.has_value());
    radix->setEnabled(asCodes->isChecked());
    // Codes stand for bytes, which have no case.
    matchCase->setEnabled(!asCodes->isChecked());
}

void FindDialog::reject()
{
    // Esc stops a running find; the next one closes the dialog.
    if (find_) {
        stop();
        return;
    }
    QDialog::reject();
}

void FindDialog::closeEvent(QCloseEvent* event)
{
    // Must come before the base call, which closes through reject(): with a find still running,
    // reject() would only stop it and leave the dialog open.
    stop();
    QDialog::closeEvent(event);
}

bool FindDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != what || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    const Qt::KeyboardModifiers m = key->modifiers() & ~Qt::KeypadModifier;
    // Control is tested first, so Ctrl+Shift+Enter breaks the line rather than searching backward.
    if (m & Qt::ControlModifier)
        what->insertPlainText(QStringLiteral("\n"));
    else if (m & Qt::ShiftModifier)
        findNext(search::Direction::Backward);
    else
        findNext(search::Direction::Forward);
    return true;
}
