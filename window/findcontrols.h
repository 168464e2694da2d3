// SPDX-License-Identifier: MIT
#pragma once
// The controls the find and the replace windows share: whether the pattern
// is text or codes, in which radix, whether case counts, and the line of
// notes under them.

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QWidget;

struct PatternControls {
    QRadioButton* asText;  // checked at first
    QRadioButton* asCodes;
    QComboBox* radix;  // Dec, Hex, Bin, each with its convert::Radix as data
    QCheckBox* matchCase;
    QHBoxLayout* kind;  // text or codes, and the radix, in a row
};

// Children of `parent`, not yet in any layout but `kind`.
PatternControls MakePatternControls(QWidget* parent);

// The notes of a search: two lines high at least, so a note that comes and
// goes moves nothing.
QLabel* MakeNotes(QWidget* parent);
