// SPDX-License-Identifier: MIT
#pragma once
// The input pane's text: single-byte characters in a gap buffer, a line
// break held as one '\n', with an index of line starts that every edit keeps
// up to date. An edit costs what it inserts or removes plus the distance the
// gaps move; finding a line by its index is O(1) and the line of a position
// a binary search, so nothing here walks the whole text except loading and a
// rewrite of every byte.
//
// The store knows bytes and lines only. Whatever is kept per line beside it
// (how wide lines are drawn, for one) follows its edits through its one
// observers, told before each replacement and of the lines it replaced after.

#include "text/breakscan.h"
#include "text/gaparray.h"
#include "text/linestarts.h"
#include "text/units.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TextBuffer {
public:
    // Lines [first, first + removedLines) of the old text became [first,
    // first + addedLines) of the new; the first `unchanged` bytes of line
    // `first` are as they were.
    struct Change {
        Line first = 0;
        Line removedLines = 0;
        Line addedLines = 0;
        Column unchanged = 0;
    };

    class Observer {
    public:
        // Bytes [pos, pos + removed) are about to be replaced; the text is
        // still as it was.
        virtual void textReplacing(const TextBuffer& text, Position pos, Position removed) = 0;
        // After every replace, and after a swap with all the old lines
        // becoming all the new ones.
        virtual void linesReplaced(const TextBuffer& text, const Change& change) = 0;

    protected:
        ~Observer() = default;
    };

    // A text that would have more lines than it may hold; thrown before
    // anything changes or is allocated.
    class TooManyLines : public std::length_error {
    public:
        TooManyLines()
            : std::length_error("Слишком много строк")
        {
        }
    };

    // `maxLines` is the most lines the text may have; smaller only to test
    // the refusal. `wideSpan`: see LineStarts, smaller only to test it.
    explicit TextBuffer(std::size_t maxLines = MaxLines,
        std::uint64_t wideSpan = std::numeric_limits<std::uint32_t>::max());
    TextBuffer(TextBuffer&&) noexcept = default;
    TextBuffer& operator=(TextBuffer&&) noexcept = default;

    // A file's bytes as a text: CR LF, a lone CR and a lone LF each become
    // one '\n'. Takes the bytes' memory; builds everything before returning
    // and throws std::bad_alloc when memory runs out, TooManyLines (before
    // allocating) when the text has more than `maxLines` lines.
    static TextBuffer fromFileBytes(std::string&& bytes, std::size_t maxLines = MaxLines);

    // Fills `dest` with at most `size` bytes of a file and returns how many
    // it held. May throw, which the load then throws on.
    using FileReader = std::function<std::size_t(char* dest, std::size_t size)>;

    // The breaks of a text counted as its bytes land, each run on the thread
    // that read it, while the run is still in that core's cache: the load
    // then need not read the whole text once more to count them. Told of
    // each run once; runs told apart from one another.
    class BreakTally {
    public:
        BreakTally(const BreakTally&) = delete;
        BreakTally& operator=(const BreakTally&) = delete;
        // Bytes [at, at + length) of the text are in place, as read. From any
        // thread.
        void landed(std::size_t at, std::size_t length) noexcept;

    private:
        friend class TextBuffer;
        BreakTally(const char* text, std::size_t size);
        const char* text_;
        std::size_t size_;
        std::size_t parts_;
        std::unique_ptr<std::atomic<std::size_t>[]> counts_;  // LFs of each part
        std::atomic<std::size_t> covered_ {0};  // bytes told of
        std::atomic<bool> cr_ {false};
    };
    // A reader that tells `tally` of what it read as it lands; one that turns
    // the bytes it reads tells nothing.
    using TallyingReader =
        std::function<std::size_t(char* dest, std::size_t size, BreakTally& tally)>;
    // The same text as fromFileBytes of those bytes, but the file is read
    // straight into the text's own storage and its breaks turned in place,
    // so no byte is copied or held twice; a text without CR is indexed on
    // several threads. For a file whose size is known.
    static TextBuffer fromFile(
        std::size_t size, const FileReader& read, std::size_t maxLines = MaxLines);
    static TextBuffer fromFile(
        std::size_t size, const TallyingReader& read, std::size_t maxLines = MaxLines);

    Position size() const { return Position(text_.size()); }
    char at(Position pos) const { return text_.stored(std::size_t(pos)); }
    // Bytes [pos, pos + count), clipped to the text, into `out`.
    void read(Position pos, Position count, std::string& out) const;
    // The same bytes, in place when they do not span the gap, else in
    // `scratch`.
    std::string_view view(Position pos, Position count, std::string& scratch) const;
    std::string text() const;
    // The bytes where they lie, before and after the gap, for a scan that
    // must not copy them; valid until the next change.
    std::string_view beforeGap() const { return {text_.at(0), text_.gapStart()}; }
    std::string_view afterGap() const
    {
        return {text_.at(text_.gapStart()), text_.size() - text_.gapStart()};
    }
    // Where the stored text is split: a view ending there or starting there
    // is never copied.
    Position gapPosition() const { return Position(text_.gapStart()); }
    // Bytes [from, to) where they lie, without copying: `visit(pos, bytes)`
    // for each of at most two runs, in order, until one returns true;
    // returns whether one did.
    template<typename Visit>
    bool forEachRun(Position from, Position to, const Visit& visit) const
    {
        const Position gap = gapPosition();
        for (const auto& [run, at] :
            {std::pair(beforeGap(), Position(0)), std::pair(afterGap(), gap)}) {
            const Position a = std::max(from, at), b = std::min(to, at + Position(run.size()));
            if (a < b && visit(a, run.substr(std::size_t(a - at), std::size_t(b - a))))
                return true;
        }
        return false;
    }
    // The whole text where it lies, in runs of at most `piece` bytes that
    // never span the gap, for work on every line split over threads; valid
    // until the next change.
    std::vector<StoredRun> storedRuns(Position piece) const;
    bool equals(std::string_view text) const;
    bool equals(const TextBuffer& other) const;

    // Every line, the empty one after a final break included (at least one).
    Line lineCount() const { return Line(starts_.size()); }
    Position lineStart(Line line) const { return starts_.start(std::size_t(line), text_); }
    Position lineEnd(Line line) const  // before its break
    {
        return line + 1 < lineCount() ? lineStart(line + 1) - 1 : size();
    }
    Column lineLength(Line line) const { return lineEnd(line) - lineStart(line); }
    Line lineOf(Position pos) const;
    Column maxLineLength() const;
    // Each line whole, in order, without copying unless it spans the gap.
    void forEachLine(Line count, const std::function<void(std::string_view)>& visit) const;

    // Replaces bytes [pos, pos + removed) by `inserted`. Throws
    // std::bad_alloc or TooManyLines, leaving the text as it was.
    Change replace(Position pos, Position removed, std::string_view inserted);

    // A change of every byte of the text, made where the text lies and
    // taken back there, for an edit of the whole text that must not hold it
    // twice. Neither way may fail.
    class Rewrite {
    public:
        virtual ~Rewrite() = default;
        // The text's size before it, and after.
        virtual std::size_t sizeBefore() const = 0;
        virtual std::size_t sizeAfter() const = 0;
        // Turns the text at `data` into the new one, or back; `data` has
        // room for the larger of the two.
        virtual void forward(char* data) const noexcept = 0;
        virtual void back(char* data) const noexcept = 0;
    };
    // Makes `rewrite` of this text, or takes it back (`back`), and indexes
    // the lines anew; the observers are told as after a swap. Throws
    // std::bad_alloc or TooManyLines, leaving the text as it was, and
    // std::invalid_argument when the text is not of the size it starts from.
    void rewrite(const Rewrite& rewrite, bool back);

    // Observers stay with this object through a swap, and are told in the
    // order they were added.
    void addObserver(Observer* observer) const { observers_.push_back(observer); }
    void removeObserver(Observer* observer) const
    {
        observers_.erase(
            std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
    }

    // Swaps the texts, and tells each side's observers.
    void swap(TextBuffer& other) noexcept;

    // Calls visit(line, start, end) for each line of [from, to), end before
    // its break, reading the breaks from the text as they come.
    template<typename Visit>
    void forEachLineSpan(Line from, Line to, const Visit& visit) const;

    // What the line starts take in memory; for the tests and benchmarks.
    LineStarts::Usage lineStartsUsage() const { return starts_.usage(); }

private:
    void finishLoad();
    // Swaps the index of lines and what is known of their lengths.
    void swapLines(TextBuffer& other) noexcept;
    void moveIndexGap(std::size_t to);
    void recomputeMaxima() const;
    // The longest line of each block of slots of the line starts, as they
    // lie in memory, so that a maximum that shrinks is found again from the
    // blocks an edit or a move of the gap touched.
    static constexpr std::size_t Block = 4096;
    void touch(std::size_t fromSlot, std::size_t toSlot) const;
    void refreshBlock(std::size_t block) const;

    GapArray<char> text_;
    LineStarts starts_;
    std::size_t maxLines_;
    mutable std::vector<Observer*> observers_;
    mutable std::vector<Column> blockLength_;
    mutable std::vector<bool> blockDirty_;
    mutable std::vector<std::size_t> dirtyBlocks_;
    // The slots' capacity the blocks were laid over: growing the slots moves
    // those after the gap, whether or not the number of blocks changes.
    mutable std::size_t blockCapacity_ = 0;
    mutable bool maximaValid_ = true;
    mutable Column maxLength_ = 0;
};

template<typename Visit>
void TextBuffer::forEachLineSpan(Line from, Line to, const Visit& visit) const
{
    if (from >= to)
        return;
    Line line = from;
    Position start = lineStart(from);
    const Line last = lineCount() - 1;
    // The breaks after `start`, in the run before the gap and the one after.
    const auto scan = [&](std::string_view run, Position at) {
        const Position skip = std::max<Position>(start - at, 0);
        if (skip >= Position(run.size()))
            return false;
        return breakscan::ForEach(
            run.data() + skip, run.size() - std::size_t(skip), '\n', [&](std::size_t i) {
                const Position end = at + skip + Position(i);
                visit(line, start, end);
                start = end + 1;
                return ++line >= to;
            });
    };
    if (scan(beforeGap(), 0) || scan(afterGap(), gapPosition()))
        return;
    if (line == last && line < to)
        visit(line, start, size());
}
