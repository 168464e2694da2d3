// SPDX-License-Identifier: MIT
#include "tests/support/panewindow.h"

#include <QTest>
#include <QVBoxLayout>

// Builds the window and hands it to the caller. The layout makes both widgets children of the
// window, so destroying the window deletes pane and other too.
bool ShowInPaneWindow(QWidget* pane, std::unique_ptr<QWidget>& window, QWidget*& other)
{
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    other = new QWidget;
    other->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(pane);
    layout->addWidget(other);
    window->resize(400, 300);
    window->show();
    window->activateWindow();
    // A widget gets the keyboard focus only once its window is active, so setFocus has to wait for
    // this.
    if (!QTest::qWaitForWindowActive(window.get()))
        return false;
    pane->setFocus();
    return true;
}
