// SPDX-License-Identifier: MIT
#pragma once
// Going to a line by its number or to a byte by its offset: a small modal
// dialog asks for either, and the caret goes there, which both panes bring
// into sight. Lines are the input pane's lines as the program counts them,
// each the line of the output pane with the same number. Offsets count the
// text's bytes as the program holds its text, a line break as the two bytes
// CR LF, so that in a file of CR LF lines an offset is the file's own; Hex
// as a hex editor writes them, with or without 0x.
//
// A number past the end goes to the end (a line number to the last line) and
// the dialog stays, saying so; any other number closes it.

#include "text/units.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class InputPane;
class OutputPane;
class TextDocument;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class GoToLineDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Line, Byte };
    struct Place {
        Kind kind = Kind::Line;
        std::int64_t value = 0;  // a line from 1, an offset from 0
    };
    // Goes to `place`; true when it was past the end.
    using Go = std::function<bool(Place)>;

    // For `text` with the caret at `caret`; `go` is called for each number
    // that is asked for.
    GoToLineDialog(const TextDocument& text, Position caret, Go go, QWidget* parent);

    // The number the field holds as a line, 0 when it holds none.
    int line() const;
    // What the dialog says of the last number.
    QString note() const;

    QRadioButton* toLine;
    QRadioButton* toByte;
    QComboBox* base;  // Dec or Hex, for an offset
    QLineEdit* number;
    QLabel* label;
    QLabel* status;

public slots:
    void accept() override;

private:
    void kindChanged();
    // The field's number in the current kind and base; false when it
    // holds none, with the note said.
    bool read(std::int64_t& value);
    bool hex() const;
    QString written(std::int64_t value) const;

    const TextDocument& text_;
    Go go_;
    std::int64_t caretLine_;
    std::int64_t caretOffset_;
};

// The line the caret is on, from 1, and how many lines there are (at least
// one: an empty pane has its empty line).
int CurrentLine(const TextDocument& text, Position caret);
int LineCount(const TextDocument& text);
// A place's offset in bytes, a break counted as CR LF, and the place of an
// offset: inside a break, the end of its line; past the end, the end.
std::int64_t ByteOffset(const TextDocument& text, Position pos);
Position PlaceOfByte(const TextDocument& text, std::int64_t offset);
// The offset of the end of the text.
std::int64_t ByteCount(const TextDocument& text);

// The caret to the start of line `number` (from 1), or of the last line for
// a number past the end; the line comes into sight in both panes. True when
// the number was past the end.
bool GoToLine(const TextDocument& text, InputPane& input, OutputPane& output, std::int64_t number);
// The caret to byte `offset`, or the end of the text for one past it; true
// then.
bool GoToByte(const TextDocument& text, InputPane& input, OutputPane& output, std::int64_t offset);
