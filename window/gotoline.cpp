// SPDX-License-Identifier: MIT
#include "window/gotoline.h"

#include "panes/inputpane.h"
#include "panes/outputpane.h"
#include "window/dialoglook.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// What was chosen the last time, offered the next.
struct Choice {
    GoToLineDialog::Kind kind = GoToLineDialog::Kind::Line;
    bool hex = false;
};
// One for the whole process, and kept in memory only. kindChanged() writes it at each change, so a
// choice is remembered even when the dialog is then cancelled.
Choice LastChoice;

// Stands in for a number too long to read: no line or byte count is larger, so it is handled as
// past the end.
constexpr std::int64_t Huge = std::numeric_limits<std::int64_t>::max();

}  // namespace

// The caret's line and offset are worked out once, here. They fill the field each time the kind or
// the base changes, and do not follow the caret after a jump.
GoToLineDialog::GoToLineDialog(const TextDocument& text, Position caret, Go go, QWidget* parent)
    : QDialog(parent)
    , text_(text)
    , go_(std::move(go))
    , caretLine_(CurrentLine(text, caret))
    , caretOffset_(ByteOffset(text, caret))
{
    setWindowTitle(QStringLiteral("Перейти к строке или байту"));
    ClassicDialogLook(this);
    toLine = new QRadioButton(QStringLiteral("Строка"), this);
    toByte = new QRadioButton(QStringLiteral("Байт"), this);
    base = new QComboBox(this);
    base->addItem(QStringLiteral("Dec"));
    base->addItem(QStringLiteral("Hex"));
    label = new QLabel(this);
    number = new QLineEdit(this);
    number->setToolTip(
        QStringLiteral("Смещение считает перенос строки за два байта, CR LF; Hex — с 0x или без."));
    label->setBuddy(number);
    status = new QLabel(this);
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status->setMinimumHeight(2 * status->fontMetrics().lineSpacing());
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Перейти"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &GoToLineDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* kind = new QHBoxLayout;
    kind->addWidget(toLine);
    kind->addWidget(toByte);
    kind->addWidget(base);
    kind->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kind);
    layout->addWidget(label);
    layout->addWidget(number);
    layout->addWidget(status);
    layout->addWidget(buttons);

    // The window manager writes the title in a bold font beside the icon
    // and three buttons, each about as wide as the bar is high: the window
    // is made wide enough for all of it, or the title is cut short.
    QFont titleFont = font();
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const int bar = title.height() + 2 * style()->pixelMetric(QStyle::PM_TitleBarHeight) / 3;
    setMinimumWidth(title.horizontalAdvance(windowTitle()) + 4 * std::max(bar, 20) + 16);

    (LastChoice.kind == Kind::Byte ? toByte : toLine)->setChecked(true);
    base->setCurrentIndex(LastChoice.hex ? 1 : 0);
    // Connected only after the last choice is back in the controls: kindChanged() stores what the
    // controls show, so a signal from checking toByte would overwrite a remembered Hex before the
    // box was set to it. Watching toByte is enough, as it toggles whichever button is chosen.
    connect(toByte, &QRadioButton::toggled, this, &GoToLineDialog::kindChanged);
    connect(base, &QComboBox::currentIndexChanged, this, &GoToLineDialog::kindChanged);
    kindChanged();
}

// The base counts for offsets only. With lines chosen the box may still stand at Hex, but numbers
// are decimal.
bool GoToLineDialog::hex() const
{
    return toByte->isChecked() && base->currentIndex() == 1;
}

// Used for the limit in the label, the offset filled in and the note, so all of them are in the
// base that read() expects: 255 is "FF" in Hex.
QString GoToLineDialog::written(std::int64_t value) const
{
    return hex() ? QString::number(value, 16).toUpper() : QString::number(value);
}

// Sets up the field anew for the kind and base chosen. What was typed is lost: the caret's own
// line or offset takes its place, selected so that typing replaces it.
void GoToLineDialog::kindChanged()
{
    const bool byte = toByte->isChecked();
    base->setEnabled(byte);
    LastChoice = {byte ? Kind::Byte : Kind::Line, base->currentIndex() == 1};
    if (byte) {
        label->setText(QStringLiteral("Смещение, %1 (0–%2):")
                           .arg(base->currentText(), written(ByteCount(text_))));
        // The expression also accepts an empty field and a bare "0x", so read() still has to check
        // that there are digits.
        number->setValidator(new QRegularExpressionValidator(
            QRegularExpression(hex() ? QStringLiteral("\\s*(0[xX])?[0-9A-Fa-f]*\\s*")
                                     : QStringLiteral("\\s*[0-9]*\\s*")),
            number));
        number->setText(written(caretOffset_));
    } else {
        label->setText(QStringLiteral("Номер строки (1–%1):").arg(LineCount(text_)));
        number->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\s*[0-9]*\\s*")), number));
        number->setText(QString::number(caretLine_));
    }
    status->clear();
    number->setFocus(Qt::OtherFocusReason);
    number->selectAll();
}

// An empty field and a number too large for int both fail in toInt and give 0, which is no line's
// number.
int GoToLineDialog::line() const
{
    if (toByte->isChecked())
        return 0;
    bool ok = false;
    const int value = number->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString GoToLineDialog::note() const
{
    return status->text();
}

bool GoToLineDialog::read(std::int64_t& value)
{
    QString digits = number->text().trimmed();
    const bool byte = toByte->isChecked();
    // "0x1F" becomes "1F" and is read as 31; a prefix with nothing after it is caught as empty
    // below.
    if (hex() && digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    if (digits.isEmpty()) {
        status->setText(
            byte ? QStringLiteral("Введите смещение.") : QStringLiteral("Введите номер строки."));
        return false;
    }
    bool ok = false;
    const qulonglong n = digits.toULongLong(&ok, hex() ? 16 : 10);
    // The validator lets only digits through: a number too long to read is
    // past any end.
    value = ok && n <= qulonglong(Huge) ? std::int64_t(n) : Huge;
    if (!byte && value == 0) {
        status->setText(QStringLiteral("Строки нумеруются с 1."));
        return false;
    }
    return true;
}

// The base class closes the dialog, so it is called only when go_ says the number was within the
// text. After a number that cannot be used, go_ is not called at all and read() has already set
// the note.
void GoToLineDialog::accept()
{
    std::int64_t value = 0;
    if (!read(value)) {
        number->setFocus(Qt::OtherFocusReason);
        number->selectAll();
        return;
    }
    const bool byte = toByte->isChecked();
    if (!go_({byte ? Kind::Byte : Kind::Line, value})) {
        QDialog::accept();
        return;
    }
    // Past the end: the caret went to the end, and the dialog says why.
    status->setText(byte ? QStringLiteral("Текст кончается на смещении %1: курсор в конце текста.")
                               .arg(written(ByteCount(text_)))
                         : QStringLiteral("Строк в тексте: %1; курсор на последней строке.")
                               .arg(LineCount(text_)));
    number->setFocus(Qt::OtherFocusReason);
    number->selectAll();
}

// lineOf() counts from 0, the result from 1, and it never exceeds LineCount().
int CurrentLine(const TextDocument& text, Position caret)
{
    const Line line = text.text().lineOf(caret);
    return std::min(line, LineCount(text) - 1) + 1;
}

int LineCount(const TextDocument& text)
{
    return std::max(1, text.lineCount());
}

std::int64_t ByteOffset(const TextDocument& text, Position pos)
{
    // Each break before the place is one byte more than the store holds.
    return pos + text.text().lineOf(pos);
}

std::int64_t ByteCount(const TextDocument& text)
{
    return ByteOffset(text, text.text().size());
}

Position PlaceOfByte(const TextDocument& text, std::int64_t offset)
{
    const TextBuffer& store = text.text();
    if (offset >= ByteCount(text))
        return store.size();
    // The last line whose first byte is at or before the offset; a line's
    // first byte lies one byte further for each line above it.
    Line lo = 0, hi = store.lineCount() - 1;
    while (lo < hi) {
        // Rounded up, as lo = mid has to move on: with lo 0 and hi 1, rounding down would give 0
        // again and the loop would not end.
        const Line mid = lo + (hi - lo + 1) / 2;
        if (store.lineStart(mid) + mid <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    const std::int64_t column = offset - (store.lineStart(lo) + lo);
    return store.lineStart(lo) + std::min<std::int64_t>(column, store.lineLength(lo));
}

namespace {

// The output pane's line of the same number, when it has one, into sight.
void ShowOutputLine(OutputPane& output, Line line)
{
    // The output may have fewer lines than the text, and then its last one is shown. With no lines
    // at all this is -1, and the bar stays where it is.
    const int shown = std::min(line, output.lines().count() - 1);
    QScrollBar* bar = output.verticalScrollBar();
    // A line already in sight is left where it is; any other is brought to the top of the pane.
    if (shown >= 0 && (shown < bar->value() || shown >= bar->value() + bar->pageStep()))
        bar->setValue(shown);
}

}  // namespace

bool GoToLine(const TextDocument& text, InputPane& input, OutputPane& output, std::int64_t number)
{
    // Clamped in 64 bits before it is narrowed to a Line, so that even Huge ends up as the last
    // line.
    const Line line = Line(std::clamp<std::int64_t>(number, 1, LineCount(text)) - 1);
    const Position start = text.text().lineStart(line);
    input.setSelection(start, start);
    ShowOutputLine(output, line);
    return number > LineCount(text);
}

bool GoToByte(const TextDocument& text, InputPane& input, OutputPane& output, std::int64_t offset)
{
    const Position place = PlaceOfByte(text, offset);
    input.setSelection(place, place);
    ShowOutputLine(output, std::min(text.text().lineOf(place), LineCount(text) - 1));
    // An offset equal to ByteCount() is the end itself and not past it, so it returns false.
    return offset > ByteCount(text);
}
