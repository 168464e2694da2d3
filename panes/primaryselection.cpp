// SPDX-License-Identifier: MIT
#include "panes/primaryselection.h"

#include "panes/paneview.h"

#include <QClipboard>
#include <QGuiApplication>

// Puts a pane's selection on the primary clipboard, at once or when publishSoon's timer comes back
// through timer.
void PrimarySelection::publish(const PaneView& view)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && view.hasSelection()
        && view.selectedChars(MaxChars) <= MaxChars)
        clipboard->setText(view.selectedText(), QClipboard::Selection);
}

void PrimarySelection::publishSoon(PaneView& view)
{
    // Starting a running timer begins its delay again, so quick keys put publishing off.
    if (QGuiApplication::clipboard()->supportsSelection())
        rest_.start(RestDelay, &view);
}

bool PrimarySelection::timer(PaneView& view, int id)
{
    if (id != rest_.timerId())
        return false;
    // A basic timer repeats until it is stopped.
    rest_.stop();
    publish(view);
    return true;
}
