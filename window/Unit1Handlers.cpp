// SPDX-License-Identifier: MIT
// The handlers of TForm1: start-up, the conversions and the menu commands.
// Every call into the file commands is made here.

#include "window/Unit1.h"

#include "files/currentfilename.h"
#include "services/busycursor.h"
#include "window/charactertip.h"
#include "window/encodedinput.h"
#include "window/find.h"
#include "window/gotoline.h"
#include "window/replace.h"
#include "window/utf8bar.h"

#include <QAbstractScrollArea>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QToolTip>

#include <algorithm>
#include <string>
#include <vector>

convert::Radix TForm1::radix() const
{
    const int id = radixGroup_->checkedId();
    return id < 0 ? convert::Radix::Dec : convert::Radix(id);
}

files::Document TForm1::document()
{
    TextDocument* input = text_.get();
    OutputPane* output = Memo2;
    return files::Document {this,
        {[input] { input->clear(); },
            [input](TextBuffer&& text) { input->LoadFromFile(std::move(text)); }},
        {[output] { output->lines().clear(); },
            [output]() -> const LineSource& { return output->shownLines(); }},
        OpenDialog1.get(), SaveDialog1.get()};
}

void TForm1::FormCreate()
{
    // Checking Dec raises its click event, so Memo1Change runs once on the
    // still empty input pane.
    RadioButton1->setChecked(true);
    OpenDialog1->setFilter(files::DialogFilter);
    SaveDialog1->setFilter(files::DialogFilter);
}

bool TForm1::ImmediateMode() const
{
    return N10->isChecked();
}

void TForm1::Memo1Change()
{
    ShowCodesOrNothing();
}

void TForm1::ShowCodesOrNothing()
{
    // With immediate mode off the output pane shows nothing until asked,
    // never codes of an older text.
    if (ImmediateMode())
        Encode();
    else
        Memo2->lines().clear();
}

void TForm1::Button1Click()
{
    Encode();
}

void TForm1::Encode()
{
    // The output pane draws the codes of the input pane's lines as it needs
    // them; every change of the input or the radix comes through here (or
    // clears the output), so it never shows codes of an older text.
    encoded_->setRadix(radix());
    Memo2->showSource(encoded_.get());
    markInputSelection(false);
}

bool TForm1::panesLinked() const
{
    return ImmediateMode() && &Memo2->shownLines() == encoded_.get();
}

void TForm1::markInputSelection(bool follow)
{
    if (!panesLinked()) {
        Memo2->clearMarked();
        Memo2->clearCaretUnit();
        Memo1->markCharacter(-1);
        return;
    }
    // Two look-ups in the index of line starts, whatever the size of the
    // text or of the selection.
    const TextBuffer& text = text_->text();
    auto unitAt = [&text](std::int64_t pos) {
        const int line = text.lineOf(pos);
        return OutputPane::UnitPlace {line, pos - text.lineStart(line)};
    };
    const OutputPane::UnitPlace caret = unitAt(Memo1->caretPosition());
    Memo2->setMarked(unitAt(Memo1->anchorPosition()), caret);
    // With no selection, the caret's character and its code are framed:
    // the code (which the output pane draws while it has no selection of its
    // own), and the character while the output pane's caret sits on it.
    const bool bare = !Memo1->hasSelection();
    if (bare)
        Memo2->markCaretUnit(caret.line, caret.unit);
    else
        Memo2->clearCaretUnit();
    Memo1->markCharacter(bare && Memo2->hasFocus() ? Memo1->caretPosition() : -1);
    // The codes on both sides of the caret, the one just typed and the one
    // after; not while the selection comes from the output pane, where the
    // user is looking then.
    if (follow && !fromOutput_) {
        if (caret.unit > 0)
            Memo2->showUnit(caret.line, caret.unit - 1);
        Memo2->showUnit(caret.line, caret.unit);
    }
}

void TForm1::outputSelectionChanged()
{
    if (!panesLinked())
        return;
    const TextBuffer& text = text_->text();
    auto positionOf = [&text](OutputPane::UnitPlace place) {
        const int line = std::clamp(place.line, 0, text.lineCount() - 1);
        return text.lineStart(line)
            + std::clamp<std::int64_t>(place.unit, 0, text.lineLength(line));
    };
    const QScopedValueRollback guard(fromOutput_, true);
    Memo1->setSelection(positionOf(Memo2->anchorUnit()), positionOf(Memo2->caretUnit()));
}

Position TForm1::inputPositionOf(OutputPane::UnitPlace unit) const
{
    const TextBuffer& text = text_->text();
    const Line line = std::clamp(unit.line, 0, text.lineCount() - 1);
    return text.lineStart(line) + std::clamp<Column>(unit.unit, 0, text.lineLength(line));
}

void TForm1::showPaneTip(QAbstractScrollArea* pane, const QPoint& point, const QPoint& global)
{
    // What lies under the pointer: a character of the input, or a code of
    // it while the panes are linked; nothing past a line's end.
    Position pos = -1;
    QRect box;
    if (pane == Memo1) {
        pos = Memo1->characterAt(point);
        if (pos >= 0)
            box = Memo1->characterRect(pos).toAlignedRect();
    } else if (panesLinked()) {
        OutputPane::UnitPlace unit;
        if (Memo2->unitAt(point, unit)) {
            pos = inputPositionOf(unit);
            box = Memo2->unitRect(unit.line, unit.unit).toAlignedRect();
        }
    }
    if (pos < 0) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(global, CharacterTip(*text_, pos), pane->viewport(), box);
}

void TForm1::N7Click()
{
    Decode();
}

void TForm1::Decode()
{
    // Decoding a large input takes a while; it is a snapshot, unlike Encode.
    BusyCursor busy;
    std::vector<std::string> lines;
    lines.reserve(std::size_t(text_->lineCount()));
    text_->forEachLine([&lines](std::string_view line) { lines.emplace_back(line); });
    Memo2->setLines(convert::DecodeLines(lines, radix()));
    markInputSelection(false);
}

void TForm1::N10Click(bool checked)
{
    ImmediateModeToggled(checked);
}

void TForm1::ImmediateModeToggled(bool checked)
{
    // The menu has toggled the check mark; the button is shown exactly while
    // immediate mode is off.
    Button1->setVisible(!checked);
    Memo2->lines().clear();
    markInputSelection(false);
}

void TForm1::N4Click()
{
    OpenFromDialog();
}

void TForm1::OpenFromDialog()
{
    afterOpen(files::Open(document()));
}

void TForm1::N5Click()
{
    files::Save(document());
}

void TForm1::N6Click()
{
    files::SaveAs(document());
}

void TForm1::N8Click()
{
    close();
}

void TForm1::N9Click()
{
    NewDocument();
}

void TForm1::NewDocument()
{
    files::New(document());
    utf8Bar_->dismiss();
}

void TForm1::OpenFile(const QByteArray& localPath)
{
    afterOpen(files::OpenPath(document(), localPath));
}

void TForm1::afterOpen(bool loaded)
{
    // An Open that loaded nothing leaves the pane, and so the bar about
    // it, as they were.
    if (loaded)
        utf8Bar_->offerFor(files::CurrentFileName.name());
}

void TForm1::N11Click()
{
    FindDialog1->start(radix());
}

void TForm1::N12Click()
{
    FindDialog1->findNext(search::Direction::Forward);
}

void TForm1::N13Click()
{
    AskAndGoToLine();
}

void TForm1::AskAndGoToLine()
{
    TextDocument& text = *text_;
    InputPane& input = *Memo1;
    OutputPane& output = *Memo2;
    GoToLineDialog dialog(
        text, Memo1->caretPosition(),
        [&](GoToLineDialog::Place place) {
            return place.kind == GoToLineDialog::Kind::Line
                ? GoToLine(text, input, output, place.value)
                : GoToByte(text, input, output, place.value);
        },
        this);
    dialog.exec();
    activateWindow();
    Memo1->setFocus(Qt::OtherFocusReason);
}

void TForm1::N14Click()
{
    ReplaceDialog1->start(radix());
}

void TForm1::N15Click()
{
    TellCharacterAtCaret();
}

void TForm1::TellCharacterAtCaret()
{
    // The output pane's caret sits on a code of the input while the panes
    // are linked; otherwise the input caret says which character is meant.
    QWidget* pane = Memo1;
    Position pos = Memo1->caretPosition();
    QRect at = Memo1->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (Memo2->hasFocus() && panesLinked()) {
        const OutputPane::UnitPlace unit = Memo2->caretUnit();
        const TextBuffer& text = text_->text();
        const Line line = std::clamp(unit.line, 0, text.lineCount() - 1);
        pos = text.lineStart(line) + std::clamp<Column>(unit.unit, 0, text.lineLength(line));
        pane = Memo2;
        at = Memo2->unitRect(unit.line, unit.unit).toAlignedRect();
    }
    QWidget* viewport = static_cast<QAbstractScrollArea*>(pane)->viewport();
    QToolTip::showText(viewport->mapToGlobal(at.bottomLeft()), CharacterTip(*text_, pos), viewport);
}
