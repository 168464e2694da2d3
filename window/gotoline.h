// SPDX-License-Identifier: MIT
#pragma once
// Going to a line by its number: a small modal dialog asks for it, and the
// caret goes to the line's start, which both panes bring into sight. Lines
// are the input pane's lines as the program counts them, each the line of
// the output pane with the same number.

#include "text/units.h"

#include <QDialog>

class InputPane;
class OutputPane;
class TextDocument;
class QSpinBox;

class GoToLineDialog : public QDialog {
    Q_OBJECT
public:
    // `current` and `count` from 1; any number from 1 up may be asked for.
    GoToLineDialog(int current, int count, QWidget* parent);

    int line() const;

    QSpinBox* number;
};

// The line the caret is on, from 1, and how many lines there are (at least
// one: an empty pane has its empty line).
int CurrentLine(const TextDocument& text, Position caret);
int LineCount(const TextDocument& text);

// The caret to the start of line `number` (from 1), or of the last line for
// a number past the end; the line comes into sight in both panes.
void GoToLine(const TextDocument& text, InputPane& input, OutputPane& output, int number);
