// SPDX-License-Identifier: MIT
#pragma once
// Where a place of the input pane's text is on the screen, for tests and
// benchmarks that press, drag and drop with the mouse.

#include <QPoint>

#include <cstdint>

class InputPane;

// The viewport point of the place before byte `pos`; the selection is left
// as it was.
QPoint PointAt(InputPane& pane, std::int64_t pos);
