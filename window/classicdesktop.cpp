// SPDX-License-Identifier: MIT
#include "window/classicdesktop.h"

#include <QStringList>

namespace classic {

namespace {

QFont SansFont(int pixels)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
        QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

QFont WindowFont()
{
    return SansFont(13);
}

QFont ArialFont(int pixels)
{
    return SansFont(pixels);
}

QFont StatusFont()
{
    return SansFont(12);
}

}  // namespace classic
