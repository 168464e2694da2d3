// SPDX-License-Identifier: MIT
#pragma once
// The system colours and fonts the window is drawn in, rendered as a classic
// desktop scheme, with Liberation Sans (metric-compatible with Arial) for
// both Arial and the window font.

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace classic {

inline const QColor ActiveCaption {0x00, 0x00, 0x80};  // window background
inline const QColor Silver {0xC0, 0xC0, 0xC0};  // window text, label
inline const QColor ActiveBorder {0xC0, 0xC0, 0xC0};  // output pane text
inline const QColor Desktop {0x00, 0x80, 0x80};  // input pane text
inline const QColor WindowColor {0xFF, 0xFF, 0xFF};  // input pane background
inline const QColor ButtonFace {0xC0, 0xC0, 0xC0};
inline const QColor ButtonText {0x00, 0x00, 0x00};
inline const QColor ButtonShadow {0x80, 0x80, 0x80};
inline const QColor ButtonHighlight {0xFF, 0xFF, 0xFF};
inline const QColor Black {0x00, 0x00, 0x00};

// The window's own font, 13 px.
QFont WindowFont();
// Arial at `pixels` high.
QFont ArialFont(int pixels);
// The status bar's font.
QFont StatusFont();

// Gives `widget` a palette of its own with these two colours.
void SetColours(QWidget* widget, QPalette::ColorRole background, const QColor& back,
    QPalette::ColorRole foreground, const QColor& fore);

}  // namespace classic
