// SPDX-License-Identifier: MIT
#include "window/replace.h"

#include "codepage/cp1251.h"
#include "panes/inputpane.h"
#include "services/longwork.h"
#include "text/textdocument.h"
#include "window/dialoglook.h"
#include "window/find.h"
#include "window/findcontrols.h"
#include "window/findpattern.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Below this a text is replaced or searched at once: it takes less than a
// user would notice.
constexpr std::int64_t LongWorkBytes = std::int64_t(32) << 20;

// Tab moves the focus on, and Enter never reaches the field as a line break of its own: the
// dialog's eventFilter() takes it first.
QPlainTextEdit* Field(QWidget* parent)
{
    auto* field = new QPlainTextEdit(parent);
    field->setTabChangesFocus(true);
    field->setLineWrapMode(QPlainTextEdit::NoWrap);
    field->setToolTip(QStringLiteral("Enter — найти далее, Ctrl+Enter — перенос строки"));
    const int lines = 2;
    // The frame and the document's margin each count twice, above and below the two lines of text.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * lines
        + 2 * (field->frameWidth() + int(field->document()->documentMargin())));
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 36);
    return field;
}

}  // namespace

// Holds references to the text and the pane, so both have to outlive the dialog.
ReplaceDialog::ReplaceDialog(TextDocument& text, InputPane& pane, QWidget* parent)
    : QDialog(parent)
    , text_(text)
    , pane_(pane)
    , fold_(cp1251::CaseFoldTable())
    , longFrom_(LongWorkBytes)
    , reportPlaces_(search::ReportPlaces)
{
    setWindowTitle(QStringLiteral("Заменить"));
    ClassicDialogLook(this);

    what = Field(this);
    with = Field(this);
    // The filter sees a key before the field does, which is how Enter can start a search.
    for (QPlainTextEdit* field : {what, with})
        field->installEventFilter(this);
    auto* whatLabel = new QLabel(QStringLiteral("Что:"), this);
    whatLabel->setBuddy(what);
    auto* withLabel = new QLabel(QStringLiteral("Чем:"), this);
    withLabel->setBuddy(with);

    const PatternControls pattern = MakePatternControls(this);
    asText = pattern.asText;
    asCodes = pattern.asCodes;
    radix = pattern.radix;
    matchCase = pattern.matchCase;
    inSelection = new QCheckBox(QStringLiteral("Только в выделенном"), this);

    nextButton = new QPushButton(QStringLiteral("Найти далее"), this);
    nextButton->setDefault(true);
    replaceButton = new QPushButton(QStringLiteral("Заменить"), this);
    allButton = new QPushButton(QStringLiteral("Заменить все"), this);
    closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    status = MakeNotes(this);
    QHBoxLayout* kind = pattern.kind;
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {nextButton, replaceButton, allButton, closeButton})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(whatLabel, 0, 0, Qt::AlignTop);
    grid->addWidget(what, 0, 1);
    grid->addWidget(withLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(with, 1, 1);
    grid->addLayout(kind, 2, 1);
    grid->addWidget(matchCase, 3, 1);
    grid->addWidget(inSelection, 4, 1);
    grid->addLayout(buttons, 0, 2, 6, 1);
    grid->addWidget(status, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(nextButton, &QPushButton::clicked, this, &ReplaceDialog::findNext);
    connect(replaceButton, &QPushButton::clicked, this, &ReplaceDialog::replaceOne);
    connect(allButton, &QPushButton::clicked, this, &ReplaceDialog::replaceAll);
    connect(closeButton, &QPushButton::clicked, this, &ReplaceDialog::close);
    connect(asCodes, &QRadioButton::toggled, this, &ReplaceDialog::updateControls);
    // Whether inSelection can be used depends on the pane's selection, so it is looked at again
    // whenever the caret moves.
    connect(&pane_, &InputPane::caretMoved, this, &ReplaceDialog::updateControls);
    updateControls();
}

void ReplaceDialog::start(convert::Radix codes)
{
    radix->setCurrentIndex(radix->findData(int(codes)));
    // A selection of several lines is most likely where to replace.
    const Position from = std::min(pane_.anchorPosition(), pane_.caretPosition());
    const Position to = std::max(pane_.anchorPosition(), pane_.caretPosition());
    // A selection within one line, such as a match that selectNext() left there, clears the box,
    // so that replacing all covers the whole text.
    inSelection->setChecked(from != to && text_.text().lineOf(from) != text_.text().lineOf(to));
    updateControls();
    present();
    what->selectAll();
}

void ReplaceDialog::present()
{
    show();
    raise();
    activateWindow();
    what->setFocus(Qt::OtherFocusReason);
}

// Sets the text size from which run() goes through RunLongWork, how many places are tried between
// two reports, and a hook called at every report. A small size sends even a short text the long
// way.
void ReplaceDialog::setLongWork(
    std::int64_t fromBytes, std::int64_t places, std::function<void()> pause)
{
    longFrom_ = fromBytes;
    reportPlaces_ = std::max<std::int64_t>(places, 1);
    pause_ = std::move(pause);
}

QString ReplaceDialog::note() const
{
    return status->text();
}

QString ReplaceDialog::notFound() const
{
    return asCodes->isChecked() ? QStringLiteral("Коды не найдены.")
                                : QStringLiteral("Текст не найден.");
}

void ReplaceDialog::updateControls()
{
    radix->setEnabled(asCodes->isChecked());
    // Codes stand for bytes, which have no case.
    matchCase->setEnabled(!asCodes->isChecked());
    inSelection->setEnabled(pane_.hasSelection());
}

// Reads both fields the same way, as text or as codes. Either it returns the bytes with ok set, or
// it says in the status what is wrong, the search field's error first; callers must check ok
// before they use the bytes.
ReplaceDialog::Parsed ReplaceDialog::parse()
{
    Parsed out;
    const bool codes = asCodes->isChecked();
    const auto r = convert::Radix(radix->currentData().toInt());
    const QString field = what->toPlainText();
    if (field.isEmpty()) {
        status->setText(QStringLiteral("Введите, что искать."));
        return out;
    }
    const FindBytes find = codes ? BytesOfCodes(field, r) : BytesOfText(field);
    // The absence of an error is not enough: the bytes may still be empty, and an empty pattern is
    // turned away here, before any search.
    if (!find.error.isEmpty() || find.bytes.empty()) {
        status->setText(find.error.isEmpty() ? QStringLiteral("Введите коды.") : find.error);
        return out;
    }
    // An empty replacement removes what was found.
    const QString replacement = with->toPlainText();
    const FindBytes put = codes ? BytesOfCodes(replacement, r) : BytesOfText(replacement);
    if (!put.error.isEmpty()) {
        status->setText(QStringLiteral("Чем: ") + put.error);
        return out;
    }
    out.find = find.bytes;
    out.replacement = put.bytes;
    out.ok = true;
    return out;
}

// A null fold table makes the comparison exact. Codes get it even with matchCase unchecked, since
// that box is disabled for them and may show an old choice.
search::Pattern ReplaceDialog::pattern(const std::string& bytes) const
{
    const bool caseless = !asCodes->isChecked() && !matchCase->isChecked();
    return search::Pattern(bytes, caseless ? &fold_ : nullptr);
}

// Calls `work` directly for a text smaller than longFrom_, which cannot be cancelled and gives
// true, and through RunLongWork otherwise, whose result it returns. Callers take false as stopped.
// `work` is handed a function to which it reports the share done, from 0 to 1.
bool ReplaceDialog::run(
    const QString& title, const std::function<void(const std::function<void(double)>&)>& work)
{
    if (text_.text().size() < longFrom_) {
        work([this](double) {
            if (pause_)
                pause_();
        });
        return true;
    }
    return RunLongWork(parentWidget(), {title, {}}, [&](WorkProgress& progress) {
        work([&](double done) {
            if (pause_)
                pause_();
            // The share is passed on in thousandths: 0.4 becomes 400 of 1000.
            progress.report(std::int64_t(done * 1000), 1000);
        });
    });
}

// Searches forward from `origin` and selects the match. When it fails the selection stays as it
// was and `note` says why. On success the note is added to, so callers pass in an empty one.
bool ReplaceDialog::selectNext(const search::Pattern& pattern, Position origin, QString& note)
{
    const search::Halves halves = search::HalvesOf(text_.text());
    // Lives outside the work, because its state and the match are read after run() has returned.
    std::optional<search::Find> find;
    find.emplace(pattern, search::Direction::Forward, origin, halves.size());
    const bool ran = run(QStringLiteral("Поиск"), [&](const auto& report) {
        while (find->step(halves, reportPlaces_) == search::Find::State::Running)
            report(find->progress());
    });
    if (!ran) {
        note = QStringLiteral("Поиск остановлен.");
        return false;
    }
    if (find->state() != search::Find::State::Found) {
        note = notFound();
        return false;
    }
    const Position start = find->matchStart();
    pane_.setSelection(start, start + pattern.size());
    KeepClear(*this, pane_, start, start + pattern.size());
    if (find->wrapped())
        note = QStringLiteral("Достигнут конец текста, поиск продолжен с начала. ");
    note += QStringLiteral("Найдено в строке %1.").arg(text_.text().lineOf(start) + 1);
    return true;
}

void ReplaceDialog::findNext()
{
    const Parsed parsed = parse();
    if (!parsed.ok) {
        present();
        return;
    }
    QString note;
    // Starting at the far end of the selection keeps a match that is selected now from being found
    // again at once.
    selectNext(pattern(parsed.find), std::max(pane_.anchorPosition(), pane_.caretPosition()), note);
    status->setText(note);
}

// Replaces the selection if it is itself a match, then goes on to the next match. With anything
// else selected it only searches, so one press shows a match and the next replaces it.
void ReplaceDialog::replaceOne()
{
    const Parsed parsed = parse();
    if (!parsed.ok) {
        present();
        return;
    }
    const search::Pattern p = pattern(parsed.find);
    const Position anchor = pane_.anchorPosition();
    const Position caret = pane_.caretPosition();
    const Position from = std::min(anchor, caret);
    const Position to = std::max(anchor, caret);
    QString note;
    bool replaced = false;
    // matchesAt() gets a bare pointer and no length, so the sizes have to agree before it is
    // called.
    if (to - from == p.size()) {
        std::string scratch;
        // The view may lie in `scratch`, which therefore has to live as long as `held` is used.
        const std::string_view held = text_.text().view(from, to - from, scratch);
        if (p.matchesAt(reinterpret_cast<const unsigned char*>(held.data()))) {
            try {
                text_.replaceAsStep(from, to - from, parsed.replacement, anchor, caret);
            } catch (const std::bad_alloc&) {
                status->setText(QStringLiteral("Недостаточно памяти для замены."));
                return;
            } catch (const std::length_error& e) {
                status->setText(QString::fromUtf8(e.what()));
                return;
            }
            const Position end = from + Position(parsed.replacement.size());
            // The caret goes behind the new text, and the search below starts from there. When "a"
            // is replaced by "aa", it would otherwise stop at once at what was just put in.
            pane_.setSelection(end, end);
            replaced = true;
        }
    }
    const bool found = selectNext(p, std::max(pane_.anchorPosition(), pane_.caretPosition()), note);
    if (replaced)
        note = QStringLiteral("Заменено. ") + (found ? note : QStringLiteral("Больше не найдено."));
    status->setText(note);
}

// Counts the matches where that is needed, writes the result into memory of its own, and only then
// changes the document. text_ is not touched before run() has returned true, so a cancelled run,
// or one that fails while writing, leaves it as it was.
void ReplaceDialog::replaceAll()
{
    const Parsed parsed = parse();
    if (!parsed.ok) {
        present();
        return;
    }
    const search::Pattern p = pattern(parsed.find);
    const Position anchor = pane_.anchorPosition();
    const Position caret = pane_.caretPosition();
    // A disabled box keeps its check mark, so both are asked: without a selection the whole text
    // is meant.
    const bool inside = inSelection->isEnabled() && inSelection->isChecked();
    const Position from = inside ? std::min(anchor, caret) : 0;
    const Position to = inside ? std::max(anchor, caret) : text_.text().size();

    const search::Halves halves = search::HalvesOf(text_.text());
    const std::string& put = parsed.replacement;
    // What one match adds to the size, negative when the text shrinks: "abc" replaced by "x" gives
    // -2, so five matches take away 10 bytes.
    const std::int64_t grows = std::int64_t(put.size()) - p.size();
    // The new text whole, taking the old one's place; or, when all the
    // matches lie in a small part of it, that part alone, replaced as an
    // edit, which neither copies nor keeps the rest.
    std::optional<TextBuffer> fresh;
    std::string part;
    bool partly = false;
    std::int64_t matches = 0;
    search::Replacement counted;
    bool tooMany = false;
    bool noMemory = false;
    bool ran = false;
    try {
        ran = run(QStringLiteral("Замена"), [&](const auto& report) {
            // The share of the places tried.
            const auto done = [&](std::int64_t place) {
                return double(place - from) / double(std::max<Position>(to - from, 1));
            };
            // In a text of 40 MB this is 10 MB: counted matches that all lie within such a stretch
            // are replaced as one edit, while a wider spread has the whole text written anew.
            const std::int64_t small = halves.size() / 4;
            // A replacement as long as what it replaces keeps the size: over
            // a large range, no count is needed before the text is written.
            const bool count = grows != 0 || to - from <= small;
            const double countShare = count ? 0.4 : 0;
            if (count) {
                // Gives the number of matches, the stretch from the first to the end of the last,
                // the size of the new text, and in `marked` where the caret belongs in it.
                counted = search::CountReplacements(
                    halves, p, from, to, std::int64_t(put.size()), caret,
                    [&](std::int64_t place) { report(countShare * done(place)); }, reportPlaces_);
                if (counted.matches == 0)
                    return;
            } else {
                // With equal lengths no place moves, so the old size and caret hold. `first` and
                // `end` are not set here; they are read only after a count.
                counted.size = halves.size();
                counted.marked = caret;
            }
            const auto writeReport = [&](std::int64_t place) {
                // Writing goes on where counting ended, at 0.4 or at 0, and runs up to 0.9.
                // Halfway through after a count, the share is 0.4 + 0.5 * 0.5 = 0.65.
                report(countShare + (0.9 - countShare) * done(place));
            };
            // These two failures become flags inside the work, which then returns normally, so
            // that what run() returns still tells only whether the work was stopped.
            try {
                if (count && counted.end - counted.first <= small) {
                    const search::Halves changed =
                        search::PartOf(halves, counted.first, counted.end);
                    // The stretch and what its matches add: 100 bytes with 3 matches that grow by
                    // 2 each need 106.
                    part.resize(std::size_t(changed.size() + counted.matches * grows));
                    matches = search::WriteReplaced(
                        changed, p, 0, changed.size(), put, std::int64_t(part.size()), part.data(),
                        [&](std::int64_t place) { writeReport(counted.first + place); },
                        reportPlaces_);
                    partly = true;
                    return;
                }
                const auto write = [&](char* dest, std::size_t) {
                    matches = search::WriteReplaced(
                        halves, p, from, to, put, counted.size, dest, writeReport, reportPlaces_);
                    return std::size_t(counted.size);
                };
                fresh.emplace(TextBuffer::fromFile(std::size_t(counted.size), write));
            } catch (const TextBuffer::TooManyLines&) {
                tooMany = true;
            } catch (const std::bad_alloc&) {
                noMemory = true;
            }
            // Without a count the text is written before anyone knows whether it holds a match. If
            // it held none, the copy equals the old text and is dropped, so that "not found" is
            // said and the document stays unchanged.
            if (matches == 0)
                fresh.reset();
        });
        // The edit comes after run(), when nothing reads the old text through `halves` any longer,
        // but within the outer try, as making the edit can run out of memory too.
        if (ran && partly)
            text_.replaceAsStep(counted.first, counted.end - counted.first, part, anchor, caret);
    } catch (const TextBuffer::TooManyLines&) {
        tooMany = true;
    } catch (const std::bad_alloc&) {
        noMemory = true;
    } catch (const std::exception& e) {
        status->setText(QStringLiteral("Замена не удалась (%1); текст не изменился.")
                            .arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    if (!ran) {
        status->setText(QStringLiteral("Замена отменена, текст не изменился."));
        return;
    }
    if (tooMany || noMemory) {
        status->setText(tooMany
                ? QStringLiteral(
                    "После замены в тексте было бы слишком много строк; текст не изменился.")
                : QStringLiteral("Недостаточно памяти для замены; текст не изменился."));
        return;
    }
    // No result of either kind, after a run that was neither stopped nor failed, means there was
    // no match.
    if (!fresh && !partly) {
        status->setText(notFound());
        return;
    }
    if (fresh) {
        text_.replaceWhole(std::move(*fresh), anchor, caret);
        fresh.reset();
    }
    if (inside) {
        // The selection holds what it held, replaced.
        const Position end = to + matches * grows;
        // The start stays and the end moves by what the matches added: a selection from 10 to 50
        // with 4 matches growing by 3 now ends at 62. The caret stays at the end of the selection
        // where it was.
        if (anchor <= caret)
            pane_.setSelection(from, end);
        else
            pane_.setSelection(end, from);
    } else {
        // The caret returns to its place in the new text, moved along with the replacements before
        // it.
        pane_.setSelection(counted.marked, counted.marked);
    }
    status->setText(QStringLiteral("Заменено совпадений: %1.").arg(matches));
}

// Enter on either keypad or main keys searches, and with Ctrl breaks the line. Returning true
// keeps the key from the field, which would add a break of its own; other keys return false and
// reach the field as usual.
bool ReplaceDialog::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched != what && watched != with) || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto* field = static_cast<QPlainTextEdit*>(watched);
    if (key->modifiers() & Qt::ControlModifier)
        field->insertPlainText(QStringLiteral("\n"));
    else
        findNext();
    return true;
}
