// SPDX-License-Identifier: MIT
#pragma once
// What the output pane shows and what Save writes: lines of units, each unit
// a byte whose text depends on that byte alone.

#include "text/units.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Lines made of units. A line is a run of bytes, its units, and reads as the
// text of each unit in turn; the text of a unit depends on its byte alone
// (the byte itself, by default, or a space and its code for the codes of the
// input pane). So every position in a line follows from per-byte tables, and
// only the units in sight need reading.
class LineSource {
public:
    // Told of every change of the lines, after it happened.
    class Observer {
    public:
        // Lines [first, first + removed) became [first, first + added), of
        // which the first `unchanged` units of line `first` were as before
        // (0 when not known).
        virtual void linesReplaced(int first, int removed, int added, std::int64_t unchanged) = 0;
        // Any line, and the text of any unit, may have changed.
        virtual void linesReset() = 0;
        // The source is being destroyed.
        virtual void sourceGone() = 0;

    protected:
        ~Observer() = default;
    };

    virtual ~LineSource();

    virtual int lineCount() const = 0;
    virtual std::int64_t unitCount(int index) const = 0;
    // The unit count of the longest line, exactly.
    virtual std::int64_t maxUnitCount() const = 0;
    // out = units [from, from + count) of line `index`, clipped to the line.
    virtual void readUnits(
        int index, std::int64_t from, std::int64_t count, std::string& out) const = 0;
    // The text that `unit` reads as.
    virtual std::string_view unitText(unsigned char unit) const;
    // Appends the text of units [from, from + count) of line `index`.
    virtual void appendText(
        int index, std::int64_t from, std::int64_t count, std::string& out) const;
    // The units of every line where they are stored, in runs of at most
    // `piece` units, when the lines are stored one after another, each ended
    // by '\n' (which no line holds as a unit), so that the whole source is
    // measured without reading it line by line; else none.
    virtual std::vector<StoredRun> storedLines(std::int64_t piece) const;
    // The whole text of every line, in order.
    virtual void forEachText(const std::function<void(std::string_view)>& visit) const;
    // Appends the whole text of lines `first` on, each followed by CR LF, as
    // Save writes them, until `out` holds `atLeast` bytes or the lines end
    // (at least one line when there is one); returns the line to go on at.
    // One call takes many lines, so a save of short lines costs no call a
    // line.
    virtual int appendSavedLines(int first, std::string& out, std::size_t atLeast) const;

    // The whole text of one line.
    std::string text(int index) const;

    // One observer at a time; the output pane that shows the source.
    void setObserver(Observer* observer) const { observer_ = observer; }

protected:
    void notifyReplaced(int first, int removed, int added, std::int64_t unchanged = 0) const;
    void notifyReset() const;

private:
    mutable Observer* observer_ = nullptr;
};
