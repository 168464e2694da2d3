// SPDX-License-Identifier: MIT
#pragma once
// The window's client area, below its menu bar: the controls are placed in
// it by hand, by their anchors, whenever it changes size.

#include <QWidget>

class ClientArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void resized(QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
