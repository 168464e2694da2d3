// SPDX-License-Identifier: MIT
#pragma once
// What both panes take from their font: the font as they draw with it, the
// width of the character of each byte, the height of a line and the ascent.
// Each byte is one character drawn as wide as the table says, so a width is
// a sum over the table.

#include "layout/width.h"

#include <QFont>

#include <array>

class FontWidths {
public:
    using Table = std::array<Width, 256>;

    // `font` as the panes draw it: no kerning and no shaping, so no pair of
    // characters is drawn wider or narrower than their two widths.
    static QFont Prepared(QFont font);

    FontWidths() = default;  // every width 0, until measured from a font
    explicit FontWidths(const QFont& font);

    const QFont& font() const { return font_; }  // prepared
    const Table& table() const { return table_; }
    // A byte's character in the pane form. A tab's entry is the distance
    // between tab stops, four spaces, and so the most a tab can take.
    Width of(unsigned char byte) const { return table_[byte]; }
    int lineHeight() const { return lineHeight_; }  // whole pixels, at least 1
    double ascent() const { return ascent_; }

private:
    QFont font_;
    Table table_ {};
    int lineHeight_ = 16;
    double ascent_ = 12;
};
