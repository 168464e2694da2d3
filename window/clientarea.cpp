// SPDX-License-Identifier: MIT
#include "window/clientarea.h"

#include <QResizeEvent>

// Reports each new size, once the base class has handled it.
void ClientArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized(event->size());
}
