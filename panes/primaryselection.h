// SPDX-License-Identifier: MIT
#pragma once
// A pane's selection as the primary selection, which a middle click pastes
// where the system has one: made when the mouse lets go, or once the keys
// that select have rested, so that holding Shift+Down over a large text
// copies it once, not at every step.

#include <QBasicTimer>

#include <cstdint>

class PaneView;

class PrimarySelection {
public:
    // Made on every selection, so kept to what a middle click would
    // sensibly paste: a selection of a whole large file is not copied.
    static constexpr std::int64_t MaxChars = std::int64_t(16) << 20;
    static constexpr int RestDelay = 100;  // ms

    static void publish(const PaneView& view);
    void publishSoon(PaneView& view);
    // True when the timer was this one's, which then publishes.
    bool timer(PaneView& view, int id);

private:
    QBasicTimer rest_;
};
