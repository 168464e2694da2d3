// SPDX-License-Identifier: MIT
#pragma once
// The window's own small dialogs in the colours of a classic dialog, button
// face under black text, rather than the dark window's, which they would
// inherit from it as their parent.

#include "window/classicdesktop.h"

#include <QPalette>
#include <QWidget>

inline void ClassicDialogLook(QWidget* dialog)
{
    QPalette palette = dialog->palette();
    for (const auto role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, classic::ButtonFace);
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, classic::ButtonText);
    palette.setColor(QPalette::Base, classic::WindowColor);
    dialog->setPalette(palette);
    dialog->setFont(classic::WindowFont());
}
