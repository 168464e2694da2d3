// SPDX-License-Identifier: MIT
#pragma once
// The size hints that keep the window's border fixed while still letting a
// window manager maximise it.
//
// Most X11 window managers (openbox, xfwm4, mutter) take a window whose
// minimum and maximum size agree for one that cannot be resized, and then
// drop the maximise action as well: the button, a double click on the title
// and a maximise request all do nothing. So the normal state is kept instead
// by a base size and a size increment larger than any screen: the window
// manager offers to resize, but no drag of the border reaches a next step.
// While maximised, the window takes whatever size the manager gives it.

#include <QSize>

class QWidget;

// Fixes `window` at `size` in its normal state.
void FixFrameSize(QWidget& window, QSize size);
// Lets the window manager give `window` any size (the maximised state).
void FreeFrameSize(QWidget& window);

// The size increment of a fixed frame.
inline constexpr int FixedFrameStep = 16384;
