// SPDX-License-Identifier: MIT
// The input pane's load, TextBuffer::fromFileBytes, on arbitrary bytes
// against a plain reading of the line-break rule: CR LF, a lone CR and a lone
// LF each end one line, every other byte stays in its line in order, and the
// text holds one '\n' for each break.
//
// The first byte places the rest against the loader's seams: below 0x80,
// as it is; up to 0xF7, after a line of padding that ends a few bytes (the
// low three bits) before the end of one of the first 255-byte runs the
// breaks are counted in; from 0xF8, the same before the end of the first
// 8 MiB piece the text is copied in, rarely, for each such run is slow. A CR
// LF split by a seam is where a loader goes wrong. The padding is one line
// without breaks, so the reference reads only the rest, and that line is
// compared once. The seams of the index (masks of 64 bytes, groups of 64
// starts, and the spans that decide how a group keeps them) move with the
// padding and the lines of the rest; fuzz_edits follows them through edits.

#include "property.h"
#include "tests/reference/linebreaks.h"
#include "text/textbuffer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t CountRun = 255;
constexpr std::size_t Piece = std::size_t(8) << 20;

std::size_t PaddingOf(std::uint8_t first)
{
    const std::size_t before = first & 7;
    if (first < 0x80)
        return 0;
    if (first < 0xF8)
        return CountRun * (1 + (first >> 3 & 3)) - before;
    return Piece - before;
}

bool IsBreak(char c)
{
    return c == '\r' || c == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t padding = PaddingOf(data[0]);
    std::string file(padding, 'p');
    file += rest;

    // The store holds the empty line after a final break (and is never
    // without a line), which the rule does not count.
    std::vector<std::string> expected = ReferenceSplit(rest);
    if (padding > 0) {
        if (expected.empty())
            expected.emplace_back();
        expected.front().insert(0, padding, 'p');
    }
    if (file.empty() || IsBreak(file.back()))
        expected.emplace_back();
    std::size_t length = expected.size() - 1;  // one '\n' a break
    std::size_t longest = 0;
    for (const std::string& line : expected) {
        length += line.size();
        longest = std::max(longest, line.size());
    }

    const TextBuffer buffer = TextBuffer::fromFileBytes(std::move(file));
    FUZZ_REQUIRE(buffer.lineCount() == int(expected.size()));
    FUZZ_REQUIRE(buffer.size() == std::int64_t(length));
    FUZZ_REQUIRE(buffer.maxLineLength() == std::int64_t(longest));
    std::string got;
    for (int i = 0; i < buffer.lineCount(); ++i) {
        buffer.read(buffer.lineStart(i), buffer.lineLength(i), got);
        FUZZ_REQUIRE(got == expected[std::size_t(i)]);
        // Each line but the last is followed by its one '\n'.
        FUZZ_REQUIRE(i + 1 == buffer.lineCount() || buffer.at(buffer.lineEnd(i)) == '\n');
    }
    return 0;
}
