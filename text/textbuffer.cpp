// SPDX-License-Identifier: MIT
#include "text/textbuffer.h"

#include "text/prefault.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Lines up to this length are measured by adding up their bytes; longer
// ones through checkpoints.
constexpr std::int64_t LongLine = 64 * 1024;
constexpr std::int64_t Step = 4096;

std::int64_t UnitsOf(const char* p, std::size_t n, const TextBuffer::Advances& advances)
{
    std::int64_t sum = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        sum += advances[b[i]];
    return sum;
}

}  // namespace

TextBuffer::TextBuffer()
{
    starts_.pushBeforeGap(0);
    widths_.pushBeforeGap(0);
}

void TextBuffer::swap(TextBuffer& other) noexcept
{
    text_.swap(other.text_);
    starts_.swap(other.starts_);
    widths_.swap(other.widths_);
    std::swap(advances_, other.advances_);
    std::swap(checkpoints_, other.checkpoints_);
    std::swap(blockLength_, other.blockLength_);
    std::swap(blockWidth_, other.blockWidth_);
    std::swap(blockDirty_, other.blockDirty_);
    std::swap(dirtyBlocks_, other.dirtyBlocks_);
    std::swap(maximaValid_, other.maximaValid_);
    std::swap(maxLength_, other.maxLength_);
    std::swap(maxWidth_, other.maxWidth_);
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
    float* widths;
    std::int64_t* blockLength;
    float* blockWidth;
};

// The one pass over a loaded file: copies it into the text's own storage,
// turning CR LF and a lone CR into '\n' on the way, records where each line
// starts and measures each line. The source's pages go back to the system
// as they are copied, so that the text is never held twice. Returns the
// number of lines.
template<bool WithCr, std::size_t Block, typename Start>
std::size_t ScanLines(char* src, std::size_t n, char* dst, std::size_t length,
    const TextBuffer::Advances& advances, const LineIndex<Start>& index)
{
    std::size_t w = 0;
    std::size_t line = 0;
    std::size_t lineStart = 0;
    std::int64_t units = 0;
    Start* const starts = index.starts;
    float* const widths = index.widths;
    index.starts[0] = 0;
    const auto endLine = [&](std::size_t end) {
        if (end == lineStart) {
            // An empty line changes no maximum, and its width is the zero
            // the array was made with.
        } else {
            const float f = float(units);
            const float width = double(f) < double(units) ? std::nextafter(f, INFINITY) : f;
            const std::int64_t length = std::int64_t(end - lineStart);
            widths[line] = width;
            float& blockWidth = index.blockWidth[line / Block];
            std::int64_t& blockLength = index.blockLength[line / Block];
            blockWidth = std::max(blockWidth, width);
            blockLength = std::max(blockLength, length);
        }
    };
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
        Prefault(dst + w, std::min(chunkEnd - r, length - w));
        for (; r < chunkEnd; ++r) {
            const char c = src[r];
            const bool isBreak = WithCr ? (c == '\n' || c == '\r') : c == '\n';
            if (!isBreak) {
                dst[w++] = c;
                units += advances[(unsigned char)c];
                continue;
            }
            if (WithCr && c == '\r' && r + 1 < n && src[r + 1] == '\n')
                ++r;
            endLine(w);
            dst[w++] = '\n';
            lineStart = w;
            starts[++line] = Start(w);
            units = 0;
        }
#if defined(__linux__)
        // Whole pages only, inside the source's own bytes, short of the one
        // a CR LF may still be read from.
        if (r < n && n > 2 * Chunk) {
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

TextBuffer TextBuffer::fromFileBytes(std::string&& bytes, const Advances& advances)
{
    TextBuffer t;
    t.advances_ = advances;
    char* data = bytes.data();
    const std::size_t n = bytes.size();
    const BreakCounts counts = countBreaks(data, n);
    const std::size_t lines = counts.lfs + counts.crs - counts.pairs + 1;
    const std::size_t length = n - counts.pairs;

    // The starts are written whole; the widths but for empty lines, which
    // are left as the zero pages they came as when there are many. The text
    // is faulted in chunk by chunk as the source's pages are given back; its
    // room to type into stays address space until it is written.
    const LineStarts::Slots starts = t.starts_.assignUninitialized(lines, length);
    Prefault(starts.narrow ? static_cast<void*>(starts.narrow) : starts.wide,
        lines * (starts.narrow ? sizeof(std::uint32_t) : sizeof(std::int64_t)));
    float* widths = t.widths_.assignZeroed(lines, 0);
    if (counts.adjacent < lines / 2)
        Prefault(widths, lines * sizeof(float));
    const std::size_t room = std::max<std::size_t>(std::size_t(64) << 10, length / 16);
    char* text = t.text_.assignUninitialized(length, room);
    const std::size_t blocks = (lines + Block - 1) / Block;
    t.blockLength_.assign(blocks, 0);
    t.blockWidth_.assign(blocks, 0);
    t.blockDirty_.assign(blocks, false);
    t.dirtyBlocks_.reserve(blocks);

    std::size_t scanned = 0;
    if (starts.narrow) {
        const LineIndex<std::uint32_t> index {
            starts.narrow, widths, t.blockLength_.data(), t.blockWidth_.data()};
        scanned = counts.crs == 0 ? ScanLines<false, Block>(data, n, text, length, advances, index)
                                  : ScanLines<true, Block>(data, n, text, length, advances, index);
    } else {
        const LineIndex<std::int64_t> index {
            starts.wide, widths, t.blockLength_.data(), t.blockWidth_.data()};
        scanned = counts.crs == 0 ? ScanLines<false, Block>(data, n, text, length, advances, index)
                                  : ScanLines<true, Block>(data, n, text, length, advances, index);
    }
    assert(scanned == lines);
    (void)scanned;
    std::string().swap(bytes);
    for (std::size_t b = 0; b < blocks; ++b) {
        t.maxLength_ = std::max(t.maxLength_, t.blockLength_[b]);
        t.maxWidth_ = std::max(t.maxWidth_, t.blockWidth_[b]);
    }
    t.maximaValid_ = true;
    return t;
}

// ---- reading ----------------------------------------------------------------

void TextBuffer::read(std::int64_t pos, std::int64_t count, std::string& out) const
{
    out.clear();
    pos = std::clamp<std::int64_t>(pos, 0, size());
    count = std::clamp<std::int64_t>(count, 0, size() - pos);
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

std::string TextBuffer::text() const
{
    std::string out;
    read(0, size(), out);
    return out;
}

bool TextBuffer::equals(std::string_view other) const
{
    if (std::int64_t(other.size()) != size())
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
    std::int64_t p = 0;
    const std::int64_t gapA = std::int64_t(text_.gapStart());
    const std::int64_t gapB = std::int64_t(other.text_.gapStart());
    while (p < size()) {
        std::int64_t run = size() - p;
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

std::int64_t TextBuffer::startOfStored(std::size_t i, std::int64_t stored) const
{
    return i < starts_.gapStart() ? stored : size() - stored;
}

std::int64_t TextBuffer::lineStart(int line) const
{
    const std::size_t i = std::size_t(line);
    return startOfStored(i, starts_.stored(i));
}

std::int64_t TextBuffer::lineEnd(int line) const
{
    return line + 1 < lineCount() ? lineStart(line + 1) - 1 : size();
}

int TextBuffer::lineOf(std::int64_t pos) const
{
    int lo = 0, hi = lineCount() - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (lineStart(mid) <= pos)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void TextBuffer::forEachLine(int count, const std::function<void(std::string_view)>& visit) const
{
    std::string spanning;
    const std::int64_t gap = std::int64_t(text_.gapStart());
    for (int i = 0; i < count && i < lineCount(); ++i) {
        const std::int64_t s = lineStart(i);
        const std::int64_t e = lineEnd(i);
        if (e <= gap || s >= gap) {
            visit(std::string_view(e > s ? text_.at(std::size_t(s)) : "", std::size_t(e - s)));
        } else {
            read(s, e - s, spanning);
            visit(spanning);
        }
    }
}

// ---- maxima ---------------------------------------------------------------

void TextBuffer::touch(std::size_t fromSlot, std::size_t toSlot) const
{
    const std::size_t blocks = (starts_.capacity() + Block - 1) / Block;
    if (blockDirty_.size() != blocks) {
        // The arrays grew and their tails moved: every block anew.
        blockLength_.assign(blocks, 0);
        blockWidth_.assign(blocks, 0);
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
    std::int64_t longest = 0;
    float widest = 0;
    const std::size_t end = std::min(starts_.capacity(), (block + 1) * Block);
    for (std::size_t slot = block * Block; slot < end; ++slot) {
        if (slot >= gapFrom && slot < gapTo) {
            slot = gapTo - 1;
            continue;
        }
        const int line = int(slot < gapFrom ? slot : slot - starts_.gapLength());
        longest = std::max(longest, lineLength(line));
        widest = std::max(widest, widths_.stored(std::size_t(line)));
    }
    blockLength_[block] = longest;
    blockWidth_[block] = widest;
    blockDirty_[block] = false;
}

void TextBuffer::recomputeMaxima() const
{
    touch(0, 0);  // catches arrays that grew
    for (std::size_t b : dirtyBlocks_)
        refreshBlock(b);
    dirtyBlocks_.clear();
    maxLength_ = 0;
    maxWidth_ = 0;
    for (std::size_t b = 0; b < blockLength_.size(); ++b) {
        maxLength_ = std::max(maxLength_, blockLength_[b]);
        maxWidth_ = std::max(maxWidth_, blockWidth_[b]);
    }
    maximaValid_ = true;
}

std::int64_t TextBuffer::maxLineLength() const
{
    if (!maximaValid_)
        recomputeMaxima();
    return maxLength_;
}

std::int64_t TextBuffer::maxLineWidth() const
{
    if (!maximaValid_)
        recomputeMaxima();
    return std::int64_t(std::ceil(double(maxWidth_)));
}

// ---- widths ---------------------------------------------------------------

std::int64_t TextBuffer::widthOfRange(std::int64_t from, std::int64_t to) const
{
    std::int64_t sum = 0;
    const std::size_t gap = text_.gapStart();
    std::size_t p = std::size_t(from);
    while (p < std::size_t(to)) {
        const std::size_t run = p < gap ? std::min(gap, std::size_t(to)) - p : std::size_t(to) - p;
        sum += UnitsOf(text_.at(p), run, advances_);
        p += run;
    }
    return sum;
}

void TextBuffer::setAdvances(const Advances& advances)
{
    advances_ = advances;
    checkpoints_ = Checkpoints {};
    const int n = lineCount();
    for (int i = 0; i < n; ++i)
        widths_.storedRef(std::size_t(i)) = storedWidth(widthOfRange(lineStart(i), lineEnd(i)));
    blockDirty_.clear();  // every block anew
    touch(0, 0);
    maximaValid_ = false;
}

const TextBuffer::Checkpoints& TextBuffer::checkpointsOf(int line, std::int64_t upTo) const
{
    Checkpoints& c = checkpoints_;
    if (c.line != line) {
        c.line = line;
        c.sums.assign(1, 0);
        c.total = -1;
    }
    const std::int64_t start = lineStart(line);
    const std::int64_t length = lineEnd(line) - start;
    upTo = std::min(upTo, length);
    while (std::int64_t(c.sums.size() - 1) * Step + Step <= upTo) {
        const std::int64_t from = start + std::int64_t(c.sums.size() - 1) * Step;
        c.sums.push_back(c.sums.back() + widthOfRange(from, from + Step));
    }
    return c;
}

std::int64_t TextBuffer::xOf(int line, std::int64_t column) const
{
    const std::int64_t start = lineStart(line);
    const std::int64_t length = lineEnd(line) - start;
    column = std::clamp<std::int64_t>(column, 0, length);
    if (length <= LongLine)
        return widthOfRange(start, start + column);
    const Checkpoints& c = checkpointsOf(line, column);
    const std::int64_t k = std::min(column / Step, std::int64_t(c.sums.size() - 1));
    return c.sums[std::size_t(k)] + widthOfRange(start + k * Step, start + column);
}

std::int64_t TextBuffer::lineWidth(int line) const
{
    const std::int64_t length = lineLength(line);
    if (length > LongLine && checkpoints_.line == line && checkpoints_.total >= 0)
        return checkpoints_.total;
    const std::int64_t width = xOf(line, length);
    if (length > LongLine)
        checkpoints_.total = width;
    return width;
}

std::int64_t TextBuffer::firstColumnEndingAfter(int line, std::int64_t x, std::int64_t& left) const
{
    const std::int64_t start = lineStart(line);
    const std::int64_t length = lineEnd(line) - start;
    std::int64_t column = 0;
    left = 0;
    if (length > LongLine) {
        // Checkpoints up to x, one step at a time, then a search among them.
        Checkpoints& c = const_cast<Checkpoints&>(checkpointsOf(line, 0));
        while (c.sums.back() <= x && std::int64_t(c.sums.size()) * Step <= length) {
            const std::int64_t from = start + std::int64_t(c.sums.size() - 1) * Step;
            c.sums.push_back(c.sums.back() + widthOfRange(from, from + Step));
        }
        const auto it = std::upper_bound(c.sums.begin(), c.sums.end(), x);
        const std::size_t k = std::size_t(it - c.sums.begin()) - 1;
        column = std::int64_t(k) * Step;
        left = c.sums[k];
    }
    while (column < length) {
        const std::int64_t w = advances_[(unsigned char)at(start + column)];
        if (left + w > x)
            break;
        left += w;
        ++column;
    }
    return column;
}

std::int64_t TextBuffer::columnAt(int line, std::int64_t x) const
{
    if (x <= 0)
        return 0;
    std::int64_t left = 0;
    const std::int64_t column = firstColumnEndingAfter(line, x, left);
    if (column >= lineLength(line))
        return column;
    const std::int64_t w = advances_[(unsigned char)at(lineStart(line) + column)];
    return x - left < w - (x - left) ? column : column + 1;
}

std::int64_t TextBuffer::widthInLine(int line, std::int64_t from, std::int64_t to) const
{
    const std::int64_t start = lineStart(line);
    const std::int64_t length = lineEnd(line) - start;
    if (length <= LongLine || to - from <= Step)
        return widthOfRange(from, to);
    if (to - start == length)
        return lineWidth(line) - xOf(line, from - start);
    return xOf(line, to - start) - xOf(line, from - start);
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
    widths_.moveGap(to);
}

TextBuffer::Change TextBuffer::replace(
    std::int64_t pos, std::int64_t removed, std::string_view inserted)
{
    pos = std::clamp<std::int64_t>(pos, 0, size());
    removed = std::clamp<std::int64_t>(removed, 0, size() - pos);
    const int first = lineOf(pos);
    const int lastOld = removed == 0 ? first : lineOf(pos + removed);
    const std::int64_t firstStart = lineStart(first);

    // What stays of the two edge lines, measured before anything moves.
    const std::int64_t prefix = widthInLine(first, firstStart, pos);
    const std::int64_t suffix = widthInLine(lastOld, pos + removed, lineEnd(lastOld));
    std::int64_t prefixLength = pos - firstStart;
    std::int64_t suffixLength = lineEnd(lastOld) - (pos + removed);

    bool longestGone = false;
    bool widestGone = false;
    if (maximaValid_) {
        for (int i = first; i <= lastOld; ++i) {
            longestGone = longestGone || lineLength(i) == maxLength_;
            widestGone = widestGone || widths_.stored(std::size_t(i)) == maxWidth_;
        }
    }

    // Every allocation before the first change, so that running out of
    // memory leaves the text as it was.
    const std::size_t breaks = std::size_t(std::count(inserted.begin(), inserted.end(), '\n'));
    text_.reserve(text_.size() + inserted.size());
    const std::int64_t newSize = size() - removed + std::int64_t(inserted.size());
    starts_.reserve(starts_.size() + breaks, std::uint64_t(newSize), std::uint64_t(size()));
    widths_.reserve(widths_.size() + breaks);
    touch(0, 0);  // catches arrays that grew
    std::vector<std::int64_t> newWidths;
    std::vector<std::int64_t> newLengths;
    newWidths.reserve(breaks + 1);
    newLengths.reserve(breaks + 1);

    moveIndexGap(std::size_t(first) + 1);
    text_.moveGap(std::size_t(pos));
    text_.eraseAfterGap(std::size_t(removed));
    text_.insertAtGap(inserted.data(), inserted.size());

    const std::size_t gone = std::size_t(lastOld - first);
    touch(
        starts_.gapStart() + starts_.gapLength(), starts_.gapStart() + starts_.gapLength() + gone);
    starts_.eraseAfterGap(gone);
    widths_.eraseAfterGap(gone);

    // The new lines: the first begins with the prefix, the last ends with
    // the suffix, those between are wholly inserted.
    std::size_t p = 0;
    std::int64_t units = prefix;
    std::int64_t length = prefixLength;
    while (true) {
        const std::size_t q = inserted.find('\n', p);
        const std::size_t end = q == std::string_view::npos ? inserted.size() : q;
        units += UnitsOf(inserted.data() + p, end - p, advances_);
        length += std::int64_t(end - p);
        if (q == std::string_view::npos)
            break;
        newWidths.push_back(units);
        newLengths.push_back(length);
        starts_.pushBeforeGap(pos + std::int64_t(q) + 1);
        widths_.pushBeforeGap(0);
        units = 0;
        length = 0;
        p = q + 1;
    }
    newWidths.push_back(units + suffix);
    newLengths.push_back(length + suffixLength);
    const int added = int(newWidths.size());
    for (int j = 0; j < added; ++j)
        widths_.storedRef(std::size_t(first + j)) = storedWidth(newWidths[std::size_t(j)]);
    touch(std::size_t(first), std::size_t(first + added));

    // The checkpoints of a line stay good up to the edit.
    Checkpoints& c = checkpoints_;
    if (c.line == first) {
        const std::size_t keep = std::size_t(prefixLength / Step) + 1;
        if (c.sums.size() > keep)
            c.sums.resize(keep);
        c.total = newWidths[0];
    } else if (c.line > first && c.line <= lastOld) {
        c = Checkpoints {};
    } else if (c.line > lastOld) {
        c.line += added - (lastOld - first + 1);
    }

    if (maximaValid_) {
        std::int64_t longest = 0;
        float widest = 0;
        for (int j = 0; j < added; ++j) {
            longest = std::max(longest, newLengths[std::size_t(j)]);
            widest = std::max(widest, widths_.stored(std::size_t(first + j)));
        }
        // Only a shrinking maximum needs the other lines looked at again.
        if ((longestGone && longest < maxLength_) || (widestGone && widest < maxWidth_))
            maximaValid_ = false;
        maxLength_ = std::max(maxLength_, longest);
        maxWidth_ = std::max(maxWidth_, widest);
    }
    return {first, lastOld - first + 1, added};
}
