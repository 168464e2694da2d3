// SPDX-License-Identifier: MIT
#include "window/classicdesktop.h"

#include <QWidget>

#include <QStringList>

namespace classic {

namespace {

QFont SansFont(int pixels)
{
    QFont font;
    // The families are tried in order, so a system without the first one still gets a sans-serif
    // face.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
        QStringLiteral("DejaVu Sans")});
    // Sized in pixels, not points, so that text keeps its height against the fixed pixel layout
    // whatever the screen's DPI.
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

void SetColours(QWidget* widget, QPalette::ColorRole background, const QColor& back,
    QPalette::ColorRole foreground, const QColor& fore)
{
    // Starting from the widget's current palette keeps the roles not named here.
    QPalette palette = widget->palette();
    palette.setColor(background, back);
    palette.setColor(foreground, fore);
    widget->setPalette(palette);
}

}  // namespace classic
