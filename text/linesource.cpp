// SPDX-License-Identifier: MIT
#include "text/linesource.h"

#include <array>

namespace {

// The text of each byte as a unit of its own.
const std::array<char, 256>& Bytes()
{
    // Built once, on the first call, and kept until the program ends, so the views unitText()
    // hands out do not depend on any one source.
    static const std::array<char, 256> bytes = [] {
        std::array<char, 256> b {};
        for (int i = 0; i < 256; ++i)
            b[std::size_t(i)] = char(i);
        return b;
    }();
    return bytes;
}

}  // namespace

LineSource::~LineSource()
{
    // The derived part is already destroyed here, so sourceGone() must not ask this source for its
    // lines: lineCount() and readUnits() are pure virtual by now.
    if (observer_)
        observer_->sourceGone();
}

std::string_view LineSource::unitText(unsigned char unit) const
{
    return std::string_view(&Bytes()[unit], 1);
}

std::vector<StoredRun> LineSource::storedLines(std::int64_t) const
{
    return {};
}

void LineSource::appendText(
    int index, std::int64_t from, std::int64_t count, std::string& out) const
{
    std::string units;
    // Clipping to the line is left to readUnits().
    readUnits(index, from, count, units);
    for (const unsigned char u : units)
        out.append(unitText(u));
}

void LineSource::forEachText(const std::function<void(std::string_view)>& visit) const
{
    std::string text;
    const int n = lineCount();
    for (int i = 0; i < n; ++i) {
        // One buffer serves every line, so the view given to `visit` holds only during that call.
        text.clear();
        appendText(i, 0, unitCount(i), text);
        visit(text);
    }
}

int LineSource::appendSavedLines(int first, std::string& out, std::size_t atLeast) const
{
    const int count = lineCount();
    int line = first;
    while (line < count) {
        appendText(line, 0, unitCount(line), out);
        out.append("\r\n", 2);
        ++line;
        // Tested after a line is added, and against all of `out`, earlier contents included: with
        // 10 bytes there already and `atLeast` 10, one more line still goes in.
        if (out.size() >= atLeast)
            break;
    }
    return line;
}

std::string LineSource::text(int index) const
{
    std::string out;
    appendText(index, 0, unitCount(index), out);
    return out;
}

void LineSource::notifyReplaced(int first, int removed, int added, std::int64_t unchanged) const
{
    if (observer_)
        observer_->linesReplaced(first, removed, added, unchanged);
}

void LineSource::notifyReset() const
{
    if (observer_)
        observer_->linesReset();
}
