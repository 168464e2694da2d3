// SPDX-License-Identifier: MIT
#include "layout/fontwidths.h"

#include "codepage/cp1251.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TabWidthInSpaces = 4;

}  // namespace

QFont FontWidths::Prepared(QFont f)
{
    f.setKerning(false);
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
    return f;
}

FontWidths::FontWidths(const QFont& font)
    : font_(Prepared(font))
{
    const QFontMetricsF metrics(font_);
    for (int b = 0; b < 256; ++b) {
        const double advance =
            metrics.horizontalAdvance(QChar(cp1251::ToPaneChar((unsigned char)b)));
        table_[std::size_t(b)] = std::llround(advance * double(UnitsPerPixel));
    }
    table_['\t'] = TabWidthInSpaces * table_[' '];
    lineHeight_ = std::max(1, int(std::ceil(metrics.lineSpacing())));
    ascent_ = metrics.ascent();
}
