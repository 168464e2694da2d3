// SPDX-License-Identifier: MIT
#include "text/textbuffer.h"

#include "text/breakscan.h"
#include "text/parallel.h"
#include "text/prefault.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

TextBuffer::TextBuffer(std::size_t maxLines, std::uint64_t wideSpan)
    : starts_(wideSpan)
    , maxLines_(maxLines)
{
    starts_.pushBeforeGap(0);
}

void TextBuffer::swapLines(TextBuffer& other) noexcept
{
    starts_.swap(other.starts_);
    std::swap(blockLength_, other.blockLength_);
    std::swap(blockDirty_, other.blockDirty_);
    std::swap(dirtyBlocks_, other.dirtyBlocks_);
    std::swap(blockCapacity_, other.blockCapacity_);
    std::swap(maximaValid_, other.maximaValid_);
    std::swap(maxLength_, other.maxLength_);
}

void TextBuffer::swap(TextBuffer& other) noexcept
{
    const Line before = lineCount();
    const Line otherBefore = other.lineCount();
    text_.swap(other.text_);
    std::swap(maxLines_, other.maxLines_);
    swapLines(other);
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

// The one pass over a loaded file that turns its breaks: copies it into the
// text's own storage, turning CR LF and a lone CR into '\n' on the way. The
// source's pages go back to the system as they are copied, so that the text
// is never held twice. Returns the length of the text.
template<bool WithCr>
std::size_t ConvertBreaks(char* src, std::size_t n, char* dst, std::size_t length)
{
    std::size_t w = 0;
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
        if (!WithCr) {
            std::memcpy(dst + w, src + r, chunkEnd - r);
            w += chunkEnd - r;
            r = chunkEnd;
        }
        for (; r < chunkEnd; ++r) {
            const char c = src[r];
            if (c != '\r') {
                dst[w++] = c;
                continue;
            }
            if (r + 1 < n && src[r + 1] == '\n')
                ++r;
            dst[w++] = '\n';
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
    return w;
}

// Below this a text is indexed on one thread: starting more costs more.
constexpr std::size_t ParallelFrom = std::size_t(32) << 20;

std::size_t Parts(std::size_t n)
{
    if (n < ParallelFrom)
        return 1;
    return std::min<std::size_t>(WorkThreads(), n / (ParallelFrom / 4));
}

constexpr std::size_t Group = LineStarts::Group;

// What one part of the text found that the parts beside it finish: the
// groups of line starts and the lines that run over its edges.
struct PartIndex {
    std::vector<std::int64_t> head;  // starts of lines of a group begun before the part
    std::vector<std::int64_t> tail;  // the last group begun in the part, when not full
    std::size_t tailGroup = 0;
    bool begun = false;  // a group begun in the part
    std::int64_t lastStart = -1;  // the last line begun in the part
    std::size_t lastLine = 0;
    std::int64_t firstBreak = -1;
    std::exception_ptr failed;
};

void RaiseLongest(Column& longest, Column length)
{
    std::atomic_ref<Column> shared(longest);
    Column seen = shared.load(std::memory_order_relaxed);
    while (
        seen < length && !shared.compare_exchange_weak(seen, length, std::memory_order_relaxed)) { }
}

// The lines begun by the breaks of text [from, to): their starts into the
// groups that lie wholly in the part, and the longest line of each block of
// `Block` lines (shared with the parts beside it) into `longest`. The part
// holds `breaks` breaks, as counted: one without any is not read again.
template<std::size_t Block>
void IndexPart(const char* text, std::size_t from, std::size_t to, std::size_t breaks,
    std::size_t nextLine, LineStarts& starts, Column* longest, PartIndex& out)
{
    std::int64_t group[Group];
    std::size_t filled = 0;
    bool owned = false;
    std::int64_t prevStart = -1;
    std::size_t block = ~std::size_t(0);
    Column blockLongest = 0;
    const auto lineEnded = [&](std::size_t line, Column length) {
        if (line / Block != block) {
            if (block != ~std::size_t(0))
                RaiseLongest(longest[block], blockLongest);
            block = line / Block;
            blockLongest = 0;
        }
        blockLongest = std::max(blockLongest, length);
    };
    const auto begin = [&](std::int64_t start) {
        const std::size_t line = nextLine++;
        if (prevStart >= 0)
            lineEnded(line - 1, start - 1 - prevStart);
        prevStart = start;
        if (line % Group == 0) {
            owned = true;
            out.begun = true;
        }
        if (!owned) {
            out.head.push_back(start);
            return;
        }
        group[filled++] = start;
        if (filled == Group) {
            starts.setGroup(line / Group, group, Group);
            filled = 0;
        }
    };
    if (from == 0)
        begin(0);
    if (breaks > 0) {
        breakscan::ForEach(text + from, to - from, '\n', [&](std::size_t i) {
            if (out.firstBreak < 0)
                out.firstBreak = std::int64_t(from + i);
            begin(std::int64_t(from + i) + 1);
            return false;
        });
    }
    if (block != ~std::size_t(0))
        RaiseLongest(longest[block], blockLongest);
    if (filled > 0) {
        out.tail.assign(group, group + filled);
        out.tailGroup = (nextLine - 1) / Group;
    }
    out.lastStart = prevStart;
    out.lastLine = nextLine - 1;
}

// The line starts of a text of `n` bytes whose breaks are all '\n', and the
// longest line of each block of `Block` lines, counted and written on
// several threads. Throws TooManyLines, before allocating, when the text has
// more than `maxLines` lines; std::bad_alloc when memory runs out.
// The parts a text is indexed in, and the LFs before each.
struct TextParts {
    explicit TextParts(std::size_t size)
        : n(size)
        , parts(Parts(size))
        , counts(parts + 1, 0)
    {
    }
    std::size_t n;
    std::size_t parts;
    std::vector<std::size_t> counts;  // counts[p]: LFs before part p; counts[parts]: all
    std::size_t start(std::size_t p) const { return n / parts * p; }
    std::size_t end(std::size_t p) const { return End(n, parts, p); }
    static std::size_t End(std::size_t n, std::size_t parts, std::size_t p)
    {
        return p + 1 == parts ? n : n / parts * (p + 1);
    }
    // The part byte `at` lies in.
    static std::size_t Of(std::size_t n, std::size_t parts, std::size_t at)
    {
        return std::min(at / (n / parts), parts - 1);
    }
    // counts[p + 1] held the LFs of part p alone.
    void sumUp()
    {
        for (std::size_t p = 0; p < parts; ++p)
            counts[p + 1] += counts[p];
    }
};

// Counts the LFs of a text on several threads; tells whether it holds a CR.
TextParts CountLfs(const char* text, std::size_t n, bool& cr)
{
    TextParts t(n);
    std::vector<char> crs(t.parts, 0);
    Parallel(t.parts, [&](std::size_t p) {
        bool seen = false;
        t.counts[p + 1] =
            breakscan::Count(text + t.start(p), t.end(p) - t.start(p), '\n', '\r', seen);
        crs[p] = seen;
    });
    t.sumUp();
    cr = std::find(crs.begin(), crs.end(), 1) != crs.end();
    return t;
}

template<std::size_t Block>
void IndexText(const char* text, const TextParts& counted, std::size_t maxLines, LineStarts& starts,
    std::vector<Column>& longest)
{
    const std::size_t n = counted.n;
    const std::size_t parts = counted.parts;
    const std::vector<std::size_t>& counts = counted.counts;
    const auto partStart = [&](std::size_t p) { return counted.start(p); };
    const auto partEnd = [&](std::size_t p) { return counted.end(p); };
    const std::size_t lines = counts[parts] + 1;
    if (lines > maxLines)
        throw TextBuffer::TooManyLines();
    starts.assignGroups(lines);
    longest.assign((lines + Block - 1) / Block, 0);

    std::vector<PartIndex> found(parts);
    Parallel(parts, [&](std::size_t p) {
        try {
            IndexPart<Block>(text, partStart(p), partEnd(p), counts[p + 1] - counts[p],
                counts[p] + (p == 0 ? 0 : 1), starts, longest.data(), found[p]);
        } catch (...) {
            found[p].failed = std::current_exception();
        }
    });
    for (const PartIndex& part : found)
        if (part.failed)
            std::rethrow_exception(part.failed);

    // The groups and the lines over the parts' edges, in order.
    std::vector<std::int64_t> pending;
    std::size_t pendingGroup = 0;
    for (std::size_t p = 0; p < parts; ++p) {
        const PartIndex& part = found[p];
        pending.insert(pending.end(), part.head.begin(), part.head.end());
        if (part.begun) {
            if (!pending.empty())
                starts.setGroup(pendingGroup, pending.data(), pending.size());
            pending = part.tail;
            pendingGroup = part.tailGroup;
        }
        if (part.lastStart >= 0) {
            std::int64_t end = std::int64_t(n);
            for (std::size_t q = p + 1; q < parts; ++q) {
                if (found[q].firstBreak >= 0) {
                    end = found[q].firstBreak;
                    break;
                }
            }
            Column& l = longest[part.lastLine / Block];
            l = std::max(l, Column(end - part.lastStart));
        }
    }
    if (!pending.empty())
        starts.setGroup(pendingGroup, pending.data(), pending.size());
}

// The room a loaded text of `length` bytes leaves to type into: address
// space until it is written.
std::size_t RoomFor(std::size_t length)
{
    return std::max<std::size_t>(std::size_t(64) << 10, length / 16);
}

}  // namespace

void TextBuffer::finishLoad()
{
    const std::size_t blocks = blockLength_.size();
    blockDirty_.assign(blocks, false);
    dirtyBlocks_.reserve(blocks);
    blockCapacity_ = starts_.capacity();
    maxLength_ = 0;
    for (std::size_t b = 0; b < blocks; ++b)
        maxLength_ = std::max(maxLength_, blockLength_[b]);
    maximaValid_ = true;
}

TextBuffer::BreakTally::BreakTally(const char* text, std::size_t size)
    : text_(text)
    , size_(size)
    , parts_(Parts(size))
    , counts_(std::make_unique<std::atomic<std::size_t>[]>(parts_))
{
}

void TextBuffer::BreakTally::landed(std::size_t at, std::size_t length) noexcept
{
    if (at >= size_)
        return;
    length = std::min(length, size_ - at);
    // In the parts CountLfs splits the text in; a run across an edge of two
    // counts on each side.
    bool seen = false;
    for (std::size_t from = at, end = at + length; from < end;) {
        const std::size_t part = TextParts::Of(size_, parts_, from);
        const std::size_t to = std::min(end, TextParts::End(size_, parts_, part));
        counts_[part].fetch_add(
            breakscan::Count(text_ + from, to - from, '\n', '\r', seen), std::memory_order_relaxed);
        from = to;
    }
    if (seen)
        cr_.store(true, std::memory_order_relaxed);
    covered_.fetch_add(length, std::memory_order_relaxed);
}

TextBuffer TextBuffer::fromFile(std::size_t size, const FileReader& read, std::size_t maxLines)
{
    return fromFile(
        size, [&](char* dest, std::size_t want, BreakTally&) { return read(dest, want); },
        maxLines);
}

TextBuffer TextBuffer::fromFile(std::size_t size, const TallyingReader& read, std::size_t maxLines)
{
    TextBuffer t(maxLines);
    char* text = t.text_.assignUninitialized(size, RoomFor(size));
    // Not advised into large pages: on a virtual machine whose host takes
    // back free memory, a large page comes from memory the host must fault
    // in again, and an Open of 1 GB took twice the time and CPU with them
    // (bench/README.md).
    BreakTally tally(text, size);
    const std::size_t n = std::min(read(text, size, tally), size);
    text[n] = '\0';  // countBreaks may look one past, as past a string's end

    std::size_t length = n;
    bool cr = false;
    TextParts counted(n);
    if (n == size && tally.covered_.load() == size) {
        for (std::size_t p = 0; p < counted.parts; ++p)
            counted.counts[p + 1] = tally.counts_[p].load();
        counted.sumUp();
        cr = tally.cr_.load();
    } else {
        counted = CountLfs(text, n, cr);
    }
    if (cr) {
        // CR LF and lone CRs: turned into one break each, in place, on one
        // thread (the text only shrinks, so every byte lands at or before
        // where it was read).
        const BreakCounts counts = countBreaks(text, n);
        if (counts.lfs + counts.crs - counts.pairs + 1 > maxLines)
            throw TooManyLines();
        length = ConvertBreaks<true>(text, n, text, n - counts.pairs);
        counted = CountLfs(text, length, cr);
    }
    // Only LFs now: the lines were counted in parts side by side, and each
    // part writes its own starts.
    IndexText<Block>(text, counted, maxLines, t.starts_, t.blockLength_);
    t.text_.shrinkTo(length);
    // A reader that wrote far less than the size it was given (a text turned
    // as it was read) leaves no more room than a text of its own size has.
    t.text_.giveBack(RoomFor(length));
    t.finishLoad();
    return t;
}

void TextBuffer::rewrite(const Rewrite& rewrite, bool back)
{
    const std::size_t from = back ? rewrite.sizeAfter() : rewrite.sizeBefore();
    const std::size_t to = back ? rewrite.sizeBefore() : rewrite.sizeAfter();
    if (text_.size() != from)
        throw std::invalid_argument("rewrite of a text of another size");
    // The room for the larger text first, the gap at the end.
    text_.reserve(std::max(from, to));
    text_.moveGap(from);
    const Line before = lineCount();
    char* const data = text_.storage();
    const auto make = [&](bool way) { way ? rewrite.back(data) : rewrite.forward(data); };
    make(back);
    text_.resizeWithin(to);
    // The lines indexed anew, as a load indexes them, before the old index
    // goes: should that fail, the bytes are turned the other way again.
    TextBuffer fresh(maxLines_);
    try {
        bool cr = false;
        IndexText<Block>(
            data, CountLfs(data, to, cr), maxLines_, fresh.starts_, fresh.blockLength_);
        fresh.finishLoad();
    } catch (...) {
        make(!back);
        text_.resizeWithin(from);
        throw;
    }
    swapLines(fresh);
    // A text that shrank leaves no more room than a loaded one of its size.
    if (to < from)
        text_.giveBack(RoomFor(to));
    for (Observer* observer : observers_)
        observer->linesReplaced(*this, {0, before, lineCount(), 0});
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

    // The text is faulted in chunk by chunk as the source's pages are given
    // back; its room to type into stays address space until it is written.
    char* text = t.text_.assignUninitialized(length, RoomFor(length));
    const std::size_t written = counts.crs == 0 ? ConvertBreaks<false>(data, n, text, length)
                                                : ConvertBreaks<true>(data, n, text, length);
    assert(written == length);
    (void)written;
    std::string().swap(bytes);
    bool cr = false;
    IndexText<Block>(text, CountLfs(text, length, cr), maxLines, t.starts_, t.blockLength_);
    t.finishLoad();
    return t;
}

// ---- reading ----------------------------------------------------------------

void TextBuffer::read(Position pos, Position count, std::string& out) const
{
    pos = std::clamp<Position>(pos, 0, size());
    count = std::clamp<Position>(count, 0, size() - pos);
    const std::size_t gap = text_.gapStart();
    const auto from = std::size_t(pos), n = std::size_t(count);
    // Copied once, not zeroed first: a line is read this way for every line
    // the output pane measures.
    if (n == 0) {
        out.clear();
        return;
    }
    if (from + n <= gap || from >= gap) {
        out.assign(text_.at(from), n);
        return;
    }
    out.assign(text_.at(from), gap - from);
    out.append(text_.at(gap), from + n - gap);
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

std::vector<StoredRun> TextBuffer::storedRuns(Position piece) const
{
    piece = std::max<Position>(piece, 1);
    std::vector<StoredRun> runs;
    forEachRun(0, size(), [&](Position from, std::string_view bytes) {
        for (Position at = 0; at < Position(bytes.size()); at += piece)
            runs.push_back({bytes.substr(std::size_t(at), std::size_t(piece)), lineOf(from + at)});
        return false;
    });
    return runs;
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
    forEachLineSpan(0, std::min(count, lineCount()),
        [&](Line, Position start, Position end) { visit(view(start, end - start, spanning)); });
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
    const std::size_t from = block * Block;
    const std::size_t end = std::min(starts_.capacity(), (block + 1) * Block);
    // The block's slots are at most two runs of lines, either side of the gap.
    const auto measure = [&](std::size_t a, std::size_t b) {
        forEachLineSpan(Line(a), Line(b), [&](Line, Position start, Position stop) {
            longest = std::max(longest, stop - start);
        });
    };
    if (from < gapFrom)
        measure(from, std::min(end, gapFrom));
    if (end > gapTo)
        measure(std::max(from, gapTo) - starts_.gapLength(), end - starts_.gapLength());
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
    starts_.moveGap(to, text_);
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
    starts_.reserve(starts_.size() + breaks);
    touch(0, 0);  // catches slots that grew
    for (Observer* observer : observers_)
        observer->textReplacing(*this, pos, removed);

    // The starts first, while the text still holds the breaks they follow.
    moveIndexGap(std::size_t(first) + 1);
    const std::size_t gone = std::size_t(lastOld - first);
    touch(
        starts_.gapStart() + starts_.gapLength(), starts_.gapStart() + starts_.gapLength() + gone);
    starts_.eraseAfterGap(gone, text_);

    text_.moveGap(std::size_t(pos));
    text_.eraseAfterGap(std::size_t(removed));
    text_.insertAtGap(inserted.data(), inserted.size());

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
