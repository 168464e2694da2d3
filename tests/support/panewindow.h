// SPDX-License-Identifier: MIT
#pragma once
// A pane tested on its own: in a window of 400 x 300 above a widget that
// takes the focus (to tab to and to click away to), shown and active.

#include <QWidget>

#include <memory>

// Puts `pane` into a new `window`, with `other` below it, and gives the pane
// the focus; false when the window did not become active.
[[nodiscard]] bool ShowInPaneWindow(
    QWidget* pane, std::unique_ptr<QWidget>& window, QWidget*& other);
