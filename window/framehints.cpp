// SPDX-License-Identifier: MIT
#include "window/framehints.h"

#include <QWidget>
#include <QWindow>

namespace {

// QWidget keeps its base size and increment for itself until something else
// makes it pass its size hints on, so the native window is told directly.
void SetSteps(QWidget& window, QSize base, QSize step)
{
    window.setBaseSize(base);
    window.setSizeIncrement(step);
    if (QWindow* handle = window.windowHandle()) {
        handle->setBaseSize(base);
        handle->setSizeIncrement(step);
    }
}

}  // namespace

void FixFrameSize(QWidget& window, QSize size)
{
    SetSteps(window, size, QSize(FixedFrameStep, FixedFrameStep));
    window.setMinimumSize(size);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.resize(size);
}

void FreeFrameSize(QWidget& window)
{
    SetSteps(window, QSize(), QSize());
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}
