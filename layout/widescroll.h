// SPDX-License-Identifier: MIT
#pragma once
// A horizontal scroll bar over content wider than it can count: past its
// range it moves in steps of several pixels, and its last step reaches the
// end exactly, whatever the scale.

#include <algorithm>
#include <cstdint>

class WideScroll {
public:
    // The bar's largest maximum.
    static constexpr std::int64_t BarRange = std::int64_t(1) << 30;

    // The content may be scrolled by up to `maxOffset` pixels.
    void setMaxOffset(std::int64_t maxOffset)
    {
        max_ = std::max<std::int64_t>(0, maxOffset);
        scale_ = max_ <= BarRange ? 1 : (max_ + BarRange - 1) / BarRange;
    }
    std::int64_t maxOffset() const { return max_; }
    std::int64_t scale() const { return scale_; }  // pixels per step of the bar
    int barMaximum() const { return int((max_ + scale_ - 1) / scale_); }
    // A number of pixels in steps of the bar, at least one.
    int steps(std::int64_t pixels) const { return int(std::max<std::int64_t>(1, pixels / scale_)); }

    // The offset an offset in pixels settles at, and the bar's value for it.
    std::int64_t clamped(std::int64_t offset) const
    {
        return std::clamp<std::int64_t>(offset, 0, max_);
    }
    int valueOf(std::int64_t offset) const { return int((clamped(offset) + scale_ / 2) / scale_); }
    // The offset of a value of the bar: its last step ends exactly at the end.
    std::int64_t offsetOf(int value) const
    {
        return value >= barMaximum()
            ? max_
            : std::clamp<std::int64_t>(std::int64_t(value) * scale_, 0, max_);
    }

private:
    std::int64_t max_ = 0;
    std::int64_t scale_ = 1;
};
