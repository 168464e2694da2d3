// SPDX-License-Identifier: MIT
#pragma once
// What both panes take from their font: the font as they draw with it, the
// width of the character of each byte, the height of a line and the ascent,
// and the drawing of a run of bytes at those widths. Each byte is one
// character drawn as wide as the table says, so a width is a sum over the
// table.
//
// A control byte (0x00-0x1F but the tab, 0x7F, and 0x98, which the code
// page leaves undefined) is drawn as its abbreviation in a box the height of
// the line, "NUL", "ESC", "DEL", so that it reads at the text's size; the
// table holds the box's width.

#include "layout/width.h"

#include <QFont>

#include <array>
#include <string_view>

class QPainter;

class FontWidths {
public:
    using Table = std::array<Width, 256>;

    // `font` as the panes draw it: no kerning and no shaping, so no pair of
    // characters is drawn wider or narrower than their two widths.
    static QFont Prepared(QFont font);
    // The abbreviation a control byte is drawn as; empty for any other byte.
    static std::string_view ControlName(unsigned char byte);

    FontWidths() = default;  // every width 0, until measured from a font
    explicit FontWidths(const QFont& font);

    const QFont& font() const { return font_; }  // prepared
    const Table& table() const { return table_; }
    // A byte's character in the pane form. A tab's entry is the distance
    // between tab stops, four spaces, and so the most a tab can take.
    Width of(unsigned char byte) const { return table_[byte]; }
    int lineHeight() const { return lineHeight_; }  // whole pixels, at least 1
    double ascent() const { return ascent_; }

    // Draws `bytes` (no tab among them) from `x` on the row whose top is
    // `top`, in the painter's pen, each at its width in the table.
    void draw(QPainter& painter, double x, double top, std::string_view bytes) const;

private:
    void drawControl(QPainter& painter, double x, double top, unsigned char byte) const;

    QFont font_;
    QFont small_;  // the abbreviations'
    Table table_ {};
    int lineHeight_ = 16;
    double ascent_ = 12;
    double smallAscent_ = 8;
    double smallHeight_ = 10;
};
