// SPDX-License-Identifier: MIT
#include "text/textbuffer.h"

#include "text/parallel.h"
#include "text/prefault.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

TextBuffer::TextBuffer(std::size_t maxLines)
    : maxLines_(maxLines)
{
    starts_.pushBeforeGap(0);
}

void TextBuffer::swap(TextBuffer& other) noexcept
{
    const Line before = lineCount();
    const Line otherBefore = other.lineCount();
    text_.swap(other.text_);
    starts_.swap(other.starts_);
    std::swap(maxLines_, other.maxLines_);
    std::swap(blockLength_, other.blockLength_);
    std::swap(blockDirty_, other.blockDirty_);
    std::swap(dirtyBlocks_, other.dirtyBlocks_);
    std::swap(blockCapacity_, other.blockCapacity_);
    std::swap(maximaValid_, other.maximaValid_);
    std::swap(maxLength_, other.maxLength_);
    for (Observer* observer : observers_)
        observer->linesReplaced(*this, {0, before, lineCount(), 0});
    for (Observer* observer : other.observers_)
        observer->linesReplaced(other, {0, otherBefore, other.lineCount(), 0});
}

namespace {

struct BreakCounts {
    std::size_t lfs = 0;
    std::size_t crs = 0;
    std::size_t pairs = 0;  // CR LF
    std::size_t adjacent = 0;  // LF before CR or LF: about as many empty lines
};

// One read of the file before anything is allocated, so that every array of
// the load is sized exactly: none is grown, shrunk or faulted in twice. The
// counters are bytes summed over short runs, which the compiler turns into
// wide compares.
BreakCounts countBreaks(const char* data, std::size_t n)
{
    BreakCounts counts;
    // data[n] is the string's terminating zero, so a pair may look one past.
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < n) {
        const std::size_t run = std::min<std::size_t>(255, n - i);
        unsigned char lf = 0, cr = 0, pair = 0, adjacent = 0;
        for (std::size_t k = i; k < i + run; ++k) {
            const bool isLf = b[k] == '\n';
            const bool isCr = b[k] == '\r';
            const bool nextLf = b[k + 1] == '\n';
            lf = (unsigned char)(lf + isLf);
            cr = (unsigned char)(cr + isCr);
            pair = (unsigned char)(pair + (isCr & nextLf));
            adjacent = (unsigned char)(adjacent + (isLf & (nextLf | (b[k + 1] == '\r'))));
        }
        counts.lfs += lf;
        counts.crs += cr;
        counts.pairs += pair;
        counts.adjacent += adjacent;
        i += run;
    }
    return counts;
}

template<typename Start>
struct LineIndex {
    Start* starts;
    Column* blockLength;
};

// The one pass over a loaded file: copies it into the text's own storage,
// turning CR LF and a lone CR into '\n' on the way, and records where each
// line starts. The source's pages go back to the system as they are copied,
// so that the text is never held twice. Returns the number of lines.
template<bool WithCr, std::size_t Block, typename Start>
std::size_t ScanLines(
    char* src, std::size_t n, char* dst, std::size_t length, const LineIndex<Start>& index)
{
    std::size_t w = 0;
    std::size_t line = 0;
    std::size_t lineStart = 0;
    Start* const starts = index.starts;
    index.starts[0] = 0;
    const auto endLine = [&](std::size_t end) {
        // An empty line changes no maximum.
        if (end != lineStart) {
            Column& blockLength = index.blockLength[line / Block];
            blockLength = std::max(blockLength, Column(end - lineStart));
        }
    };
    // In place the source is the text itself: nothing to fault in or give back.
    const bool inPlace = src == dst;
#if defined(__linux__)
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto address = reinterpret_cast<std::uintptr_t>(src);
    std::size_t released = (address + page - 1) / page * page - address;
#endif
    constexpr std::size_t Chunk = std::size_t(8) << 20;
    std::size_t r = 0;
    while (r < n) {
        const std::size_t chunkEnd = std::min(n, r + Chunk);
        // The text never grows, so this chunk's bytes land within as many.
        if (!inPlace)
            Prefault(dst + w, std::min(chunkEnd - r, length - w));
        for (; r < chunkEnd; ++r) {
            const char c = src[r];
            const bool isBreak = WithCr ? (c == '\n' || c == '\r') : c == '\n';
            if (!isBreak) {
                dst[w++] = c;
                continue;
            }
            if (WithCr && c == '\r' && r + 1 < n && src[r + 1] == '\n')
                ++r;
            endLine(w);
            dst[w++] = '\n';
            lineStart = w;
            starts[++line] = Start(w);
        }
#if defined(__linux__)
        // Whole pages only, inside the source's own bytes, short of the one
        // a CR LF may still be read from.
        if (!inPlace && r < n && n > 2 * Chunk) {
            const std::size_t end = (address + r - 1) / page * page - address;
            if (end > released && end <= n) {
                madvise(src + released, end - released, MADV_DONTNEED);
                released = end;
            }
        }
#endif
    }
    endLine(w);
    return line + 1;
}

}  // namespace

namespace {

// Below this a text is indexed on one thread: starting more costs more.
constexpr std::size_t ParallelFrom = std::size_t(32) << 20;

std::size_t Parts(std::size_t n)
{
    if (n < ParallelFrom)
        return 1;
    return std::min<std::size_t>(WorkThreads(), n / (ParallelFrom / 4));
}

std::size_t CountLfs(const char* p, std::size_t n)
{
    std::size_t count = 0;
    const char* end = p + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p))))) {
        ++count;
        ++p;
    }
    return count;
}

// The starts of the lines after each LF of text [from, to), the first of
// them written at starts[first].
template<typename Start>
void WriteStarts(
    const char* text, std::size_t from, std::size_t to, Start* starts, std::size_t first)
{
    const char* p = text + from;
    const char* end = text + to;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p))))) {
        ++p;
        starts[first++] = Start(p - text);
    }
}

}  // namespace

TextBuffer TextBuffer::fromFile(std::size_t size, const FileReader& read, std::size_t maxLines)
{
    TextBuffer t(maxLines);
    const std::size_t room = std::max<std::size_t>(std::size_t(64) << 10, size / 16);
    char* text = t.text_.assignUninitialized(size, room);
    const std::size_t n = std::min(read(text, size), size);
    text[n] = '\0';  // countBreaks may look one past, as past a string's end

    if (std::memchr(text, '\r', n)) {
        // CR LF and lone CRs: turned into one break each, in place, on one
        // thread (the text only shrinks, so every byte lands at or before
        // where it was read).
        const BreakCounts counts = countBreaks(text, n);
        const std::size_t lines = counts.lfs + counts.crs - counts.pairs + 1;
        const std::size_t length = n - counts.pairs;
        if (lines > maxLines)
            throw TooManyLines();
        const LineStarts::Slots starts = t.starts_.assignUninitialized(lines, length);
        const std::size_t blocks = (lines + Block - 1) / Block;
        t.blockLength_.assign(blocks, 0);
        if (starts.narrow)
            ScanLines<true, Block>(text, n, text, length,
                LineIndex<std::uint32_t> {starts.narrow, t.blockLength_.data()});
        else
            ScanLines<true, Block>(text, n, text, length,
                LineIndex<std::int64_t> {starts.wide, t.blockLength_.data()});
        t.text_.shrinkTo(length);
    } else {
        // Only LFs: the bytes are the text already. The lines are counted
        // in parts side by side, then each part writes its own starts.
        const std::size_t parts = Parts(n);
        std::vector<std::size_t> counts(parts + 1, 0);
        const auto partStart = [&](std::size_t p) { return n / parts * p; };
        const auto partEnd = [&](std::size_t p) {
            return p + 1 == parts ? n : n / parts * (p + 1);
        };
        Parallel(parts, [&](std::size_t p) {
            counts[p + 1] = CountLfs(text + partStart(p), partEnd(p) - partStart(p));
        });
        for (std::size_t p = 0; p < parts; ++p)
            counts[p + 1] += counts[p];
        const std::size_t lines = counts[parts] + 1;
        if (lines > maxLines)
            throw TooManyLines();
        const LineStarts::Slots starts = t.starts_.assignUninitialized(lines, n);
        Parallel(parts, [&](std::size_t p) {
            if (starts.narrow)
                WriteStarts(text, partStart(p), partEnd(p), starts.narrow, counts[p] + 1);
            else
                WriteStarts(text, partStart(p), partEnd(p), starts.wide, counts[p] + 1);
        });
        if (starts.narrow)
            starts.narrow[0] = 0;
        else
            starts.wide[0] = 0;
        // The longest line of each block, blocks shared out among the parts.
        const std::size_t blocks = (lines + Block - 1) / Block;
        t.blockLength_.assign(blocks, 0);
        const std::size_t blockParts = std::min(parts, std::max<std::size_t>(blocks, 1));
        Parallel(blockParts, [&](std::size_t p) {
            const auto startOf = [&](std::size_t line) -> std::size_t {
                return starts.narrow ? starts.narrow[line] : std::size_t(starts.wide[line]);
            };
            for (std::size_t b = blocks * p / blockParts; b < blocks * (p + 1) / blockParts; ++b) {
                Column longest = 0;
                const std::size_t last = std::min(lines, (b + 1) * Block);
                for (std::size_t line = b * Block; line < last; ++line) {
                    const std::size_t end = line + 1 < lines ? startOf(line + 1) - 1 : n;
                    longest = std::max(longest, Column(end - startOf(line)));
                }
                t.blockLength_[b] = longest;
            }
        });
        t.text_.shrinkTo(n);
    }
    const std::size_t blocks = t.blockLength_.size();
    t.blockDirty_.assign(blocks, false);
    t.dirtyBlocks_.reserve(blocks);
    t.blockCapacity_ = t.starts_.capacity();
    for (std::size_t b = 0; b < blocks; ++b)
        t.maxLength_ = std::max(t.maxLength_, t.blockLength_[b]);
    t.maximaValid_ = true;
    return t;
}

TextBuffer TextBuffer::fromFileBytes(std::string&& bytes, std::size_t maxLines)
{
    char* data = bytes.data();
    const std::size_t n = bytes.size();
    const BreakCounts counts = countBreaks(data, n);
    const std::size_t lines = counts.lfs + counts.crs - counts.pairs + 1;
    const std::size_t length = n - counts.pairs;
    if (lines > maxLines)
        throw TooManyLines();
    TextBuffer t(maxLines);

    // The starts are written whole. The text is faulted in chunk by chunk as
    // the source's pages are given back; its room to type into stays address
    // space until it is written.
    const LineStarts::Slots starts = t.starts_.assignUninitialized(lines, length);
    Prefault(starts.narrow ? static_cast<void*>(starts.narrow) : starts.wide,
        lines * (starts.narrow ? sizeof(std::uint32_t) : sizeof(std::int64_t)));
    const std::size_t room = std::max<std::size_t>(std::size_t(64) << 10, length / 16);
    char* text = t.text_.assignUninitialized(length, room);
    const std::size_t blocks = (lines + Block - 1) / Block;
    t.blockLength_.assign(blocks, 0);
    t.blockDirty_.assign(blocks, false);
    t.dirtyBlocks_.reserve(blocks);
    t.blockCapacity_ = t.starts_.capacity();

    std::size_t scanned = 0;
    if (starts.narrow) {
        const LineIndex<std::uint32_t> index {starts.narrow, t.blockLength_.data()};
        scanned = counts.crs == 0 ? ScanLines<false, Block>(data, n, text, length, index)
                                  : ScanLines<true, Block>(data, n, text, length, index);
    } else {
        const LineIndex<std::int64_t> index {starts.wide, t.blockLength_.data()};
        scanned = counts.crs == 0 ? ScanLines<false, Block>(data, n, text, length, index)
                                  : ScanLines<true, Block>(data, n, text, length, index);
    }
    assert(scanned == lines);
    (void)scanned;
    std::string().swap(bytes);
    for (std::size_t b = 0; b < blocks; ++b)
        t.maxLength_ = std::max(t.maxLength_, t.blockLength_[b]);
    t.maximaValid_ = true;
    return t;
}

// ---- reading ----------------------------------------------------------------

void TextBuffer::read(Position pos, Position count, std::string& out) const
{
    out.clear();
    pos = std::clamp<Position>(pos, 0, size());
    count = std::clamp<Position>(count, 0, size() - pos);
    out.resize(std::size_t(count));
    const std::size_t gap = text_.gapStart();
    std::size_t from = std::size_t(pos);
    std::size_t done = 0;
    while (done < std::size_t(count)) {
        const std::size_t run = from < gap ? std::min(gap - from, std::size_t(count) - done)
                                           : std::size_t(count) - done;
        std::memcpy(out.data() + done, text_.at(from), run);
        done += run;
        from += run;
    }
}

std::string_view TextBuffer::view(Position pos, Position count, std::string& scratch) const
{
    pos = std::clamp<Position>(pos, 0, size());
    count = std::clamp<Position>(count, 0, size() - pos);
    if (count == 0)
        return {};
    const Position gap = Position(text_.gapStart());
    if (pos + count <= gap || pos >= gap)
        return std::string_view(text_.at(std::size_t(pos)), std::size_t(count));
    read(pos, count, scratch);
    return scratch;
}

std::string TextBuffer::text() const
{
    std::string out;
    read(0, size(), out);
    return out;
}

bool TextBuffer::equals(std::string_view other) const
{
    if (Position(other.size()) != size())
        return false;
    if (other.empty())
        return true;
    const std::size_t gap = text_.gapStart();
    return std::memcmp(text_.at(0), other.data(), gap) == 0
        && std::memcmp(text_.at(gap), other.data() + gap, other.size() - gap) == 0;
}

bool TextBuffer::equals(const TextBuffer& other) const
{
    if (other.size() != size())
        return false;
    // Compared in runs that cross neither gap.
    Position p = 0;
    const Position gapA = Position(text_.gapStart());
    const Position gapB = Position(other.text_.gapStart());
    while (p < size()) {
        Position run = size() - p;
        if (p < gapA)
            run = std::min(run, gapA - p);
        if (p < gapB)
            run = std::min(run, gapB - p);
        if (std::memcmp(text_.at(std::size_t(p)), other.text_.at(std::size_t(p)), std::size_t(run))
            != 0)
            return false;
        p += run;
    }
    return true;
}

Position TextBuffer::startOfStored(std::size_t i, std::int64_t stored) const
{
    return i < starts_.gapStart() ? stored : size() - stored;
}

Position TextBuffer::lineStart(Line line) const
{
    const std::size_t i = std::size_t(line);
    return startOfStored(i, starts_.stored(i));
}

Position TextBuffer::lineEnd(Line line) const
{
    return line + 1 < lineCount() ? lineStart(line + 1) - 1 : size();
}

Line TextBuffer::lineOf(Position pos) const
{
    Line lo = 0, hi = lineCount() - 1;
    while (lo < hi) {
        const Line mid = lo + (hi - lo + 1) / 2;
        if (lineStart(mid) <= pos)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void TextBuffer::forEachLine(Line count, const std::function<void(std::string_view)>& visit) const
{
    std::string spanning;
    for (Line i = 0; i < count && i < lineCount(); ++i) {
        const Position s = lineStart(i);
        visit(view(s, lineEnd(i) - s, spanning));
    }
}

// ---- the longest line -------------------------------------------------------

void TextBuffer::touch(std::size_t fromSlot, std::size_t toSlot) const
{
    const std::size_t capacity = starts_.capacity();
    if (blockCapacity_ != capacity) {
        // The slots grew and those after the gap moved: every block anew.
        const std::size_t blocks = (capacity + Block - 1) / Block;
        blockCapacity_ = capacity;
        blockLength_.assign(blocks, 0);
        blockDirty_.assign(blocks, true);
        dirtyBlocks_.clear();
        // Each block is listed at most once, so marking one later, in the
        // middle of an edit, never allocates.
        dirtyBlocks_.reserve(blocks);
        for (std::size_t b = 0; b < blocks; ++b)
            dirtyBlocks_.push_back(b);
        return;
    }
    if (fromSlot >= toSlot)
        return;
    const std::size_t blocks = blockDirty_.size();
    for (std::size_t b = fromSlot / Block; b <= (toSlot - 1) / Block && b < blocks; ++b) {
        if (!blockDirty_[b]) {
            blockDirty_[b] = true;
            dirtyBlocks_.push_back(b);
        }
    }
}

void TextBuffer::refreshBlock(std::size_t block) const
{
    const std::size_t gapFrom = starts_.gapStart();
    const std::size_t gapTo = gapFrom + starts_.gapLength();
    Column longest = 0;
    const std::size_t end = std::min(starts_.capacity(), (block + 1) * Block);
    for (std::size_t slot = block * Block; slot < end; ++slot) {
        if (slot >= gapFrom && slot < gapTo) {
            slot = gapTo - 1;
            continue;
        }
        const Line line = Line(slot < gapFrom ? slot : slot - starts_.gapLength());
        longest = std::max(longest, lineLength(line));
    }
    blockLength_[block] = longest;
    blockDirty_[block] = false;
}

void TextBuffer::recomputeMaxima() const
{
    touch(0, 0);  // catches slots that grew
    for (std::size_t b : dirtyBlocks_)
        refreshBlock(b);
    dirtyBlocks_.clear();
    maxLength_ = 0;
    for (const Column length : blockLength_)
        maxLength_ = std::max(maxLength_, length);
    maximaValid_ = true;
}

Column TextBuffer::maxLineLength() const
{
    if (!maximaValid_)
        recomputeMaxima();
    return maxLength_;
}

// ---- editing ----------------------------------------------------------------

void TextBuffer::moveIndexGap(std::size_t to)
{
    const std::size_t from = starts_.gapStart();
    const std::size_t gap = starts_.gapLength();
    if (to < from) {
        touch(to, from);
        touch(to + gap, from + gap);
    } else if (to > from) {
        touch(from, to);
        touch(from + gap, to + gap);
    }
    starts_.moveGap(to, size());
}

TextBuffer::Change TextBuffer::replace(Position pos, Position removed, std::string_view inserted)
{
    pos = std::clamp<Position>(pos, 0, size());
    removed = std::clamp<Position>(removed, 0, size() - pos);
    const Line first = lineOf(pos);
    const Line lastOld = removed == 0 ? first : lineOf(pos + removed);
    const Position firstStart = lineStart(first);
    const Column prefixLength = pos - firstStart;
    const Column suffixLength = lineEnd(lastOld) - (pos + removed);

    const std::size_t breaks = std::size_t(std::count(inserted.begin(), inserted.end(), '\n'));
    const std::size_t lines = std::size_t(lineCount()) - std::size_t(lastOld - first) + breaks;
    if (lines > maxLines_)
        throw TooManyLines();

    bool longestGone = false;
    if (maximaValid_)
        for (Line i = first; i <= lastOld && !longestGone; ++i)
            longestGone = lineLength(i) == maxLength_;

    // Every allocation before the first change, so that running out of
    // memory leaves the text as it was.
    text_.reserve(text_.size() + inserted.size());
    const Position newSize = size() - removed + Position(inserted.size());
    starts_.reserve(starts_.size() + breaks, std::uint64_t(newSize), std::uint64_t(size()));
    touch(0, 0);  // catches slots that grew
    for (Observer* observer : observers_)
        observer->textReplacing(*this, pos, removed);

    moveIndexGap(std::size_t(first) + 1);
    text_.moveGap(std::size_t(pos));
    text_.eraseAfterGap(std::size_t(removed));
    text_.insertAtGap(inserted.data(), inserted.size());

    const std::size_t gone = std::size_t(lastOld - first);
    touch(
        starts_.gapStart() + starts_.gapLength(), starts_.gapStart() + starts_.gapLength() + gone);
    starts_.eraseAfterGap(gone);

    // The new lines: the first begins with the prefix, the last ends with
    // the suffix, those between are wholly inserted.
    Column longest = 0;
    std::size_t p = 0;
    Column length = prefixLength;
    Line added = 1;
    while (true) {
        const std::size_t q = inserted.find('\n', p);
        const std::size_t end = q == std::string_view::npos ? inserted.size() : q;
        length += Column(end - p);
        if (q == std::string_view::npos)
            break;
        longest = std::max(longest, length);
        starts_.pushBeforeGap(pos + Position(q) + 1);
        ++added;
        length = 0;
        p = q + 1;
    }
    longest = std::max(longest, length + suffixLength);
    touch(std::size_t(first), std::size_t(first + added));

    if (maximaValid_) {
        // Only a shrinking maximum needs the other lines looked at again.
        if (longestGone && longest < maxLength_)
            maximaValid_ = false;
        maxLength_ = std::max(maxLength_, longest);
    }
    const Change change {first, lastOld - first + 1, added, prefixLength};
    for (Observer* observer : observers_)
        observer->linesReplaced(*this, change);
    return change;
}
