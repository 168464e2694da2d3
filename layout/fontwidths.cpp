// SPDX-License-Identifier: MIT
#include "layout/fontwidths.h"

#include "codepage/cp1251.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TabWidthInSpaces = 4;

constexpr std::string_view ControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK",
    "BEL", "BS", "HT", "LF", "VT", "FF", "CR", "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};

// The abbreviations are set this much smaller than the text, so that three
// letters of them take about two of the text's.
constexpr double SmallScale = 0.7;

}  // namespace

QFont FontWidths::Prepared(QFont f)
{
    f.setKerning(false);
    // Or-ed in, so the strategy flags the font already has are kept.
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
    return f;
}

std::string_view FontWidths::ControlName(unsigned char byte)
{
    if (byte == '\t')
        return {};  // blank space to the next stop
    if (byte < 0x20)
        return ControlNames[byte];
    if (byte == 0x7F)
        return "DEL";
    if (byte == 0x98)  // no character in the code page: its code
        return "x98";
    return {};
}

FontWidths::FontWidths(const QFont& font)
    : font_(Prepared(font))
    , small_(font_)
{
    if (font_.pointSizeF() > 0)
        small_.setPointSizeF(std::max(1.0, font_.pointSizeF() * SmallScale));
    else
        small_.setPixelSize(std::max(1, int(std::lround(font_.pixelSize() * SmallScale))));
    const QFontMetricsF metrics(font_);
    const QFontMetricsF small(small_);
    // A box's sides lie this far from its letters, and from its neighbours.
    const double pad = std::max(2.0, std::round(metrics.height() / 8));
    for (int b = 0; b < 256; ++b) {
        const std::string_view name = ControlName((unsigned char)b);
        double advance = 0;
        if (name.empty()) {
            advance = metrics.horizontalAdvance(QChar(cp1251::ToPaneChar((unsigned char)b)));
        } else {
            // Whole pixels, so that the box's lines fall on pixels.
            advance = std::ceil(small.horizontalAdvance(QString::fromLatin1(name)) + 2 * pad);
        }
        table_[std::size_t(b)] = std::llround(advance * double(UnitsPerPixel));
    }
    table_['\t'] = TabWidthInSpaces * table_[' '];
    lineHeight_ = std::max(1, int(std::ceil(metrics.lineSpacing())));
    ascent_ = metrics.ascent();
    smallAscent_ = small.ascent();
    smallHeight_ = small.height();
}

void FontWidths::draw(QPainter& painter, double x, double top, std::string_view bytes) const
{
    // Runs of plain characters go to the painter whole; each control byte
    // is drawn on its own.
    std::size_t from = 0;
    double at = x;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        const bool control = i < bytes.size() && !ControlName((unsigned char)bytes[i]).empty();
        if (i < bytes.size() && !control)
            continue;
        if (i > from)
            painter.drawText(
                QPointF(at, top + ascent_), cp1251::ToPane(bytes.substr(from, i - from)));
        for (std::size_t j = from; j < i; ++j)
            at += double(table_[(unsigned char)bytes[j]]) / double(UnitsPerPixel);
        if (control) {
            drawControl(painter, at, top, (unsigned char)bytes[i]);
            at += double(table_[(unsigned char)bytes[i]]) / double(UnitsPerPixel);
        }
        from = i + 1;
    }
}

void FontWidths::drawControl(QPainter& painter, double x, double top, unsigned char byte) const
{
    const double width = double(table_[byte]) / double(UnitsPerPixel);
    // A box inside the character's cell, a pixel clear of its neighbours
    // and of the lines above and below, in the text's colour.
    const QRectF box(x + 1.5, top + 1.5, width - 3, lineHeight_ - 3);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QPen pen(painter.pen().color());
    pen.setWidth(1);
    painter.setPen(pen);
    painter.drawRect(box);
    painter.setFont(small_);
    const double baseline = top + (lineHeight_ - smallHeight_) / 2 + smallAscent_;
    const QString name = QString::fromLatin1(ControlName(byte));
    const double textWidth = QFontMetricsF(small_).horizontalAdvance(name);
    painter.drawText(QPointF(x + (width - textWidth) / 2, baseline), name);
    painter.restore();
}
