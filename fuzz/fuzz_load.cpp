// SPDX-License-Identifier: MIT
// The input pane's load, TextBuffer::fromFileBytes, on arbitrary bytes
// against a plain reading of the line-break rule: CR LF, a lone CR and a lone
// LF each end one line, every other byte stays in its line in order, and the
// text holds one '\n' for each break.
//
// The first byte places the rest against the loader's seams: 0 as it is;
// otherwise after a line of padding, so that the rest begins a few bytes
// before the end of one of the 255-byte runs the breaks are counted in, or of
// the first 8 MiB piece the text is copied in. A CR LF split by a seam is
// where a loader goes wrong.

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

std::string Placed(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned layout = data[0] % 3;
    const std::size_t before = data[0] / 3 % 8;  // bytes of the rest before the seam
    std::string file;
    if (layout == 1)
        file.assign(CountRun * (1 + data[0] / 24 % 4) - before, 'p');
    else if (layout == 2)
        file.assign(Piece - before, 'p');
    file += rest;
    return file;
}

bool EndsInBreak(const std::string& bytes)
{
    return !bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = Placed(data, size);
    const std::vector<std::string> lines = ReferenceSplit(file);
    // The store holds the empty line after a final break (and is never
    // without a line), which the rule does not count.
    std::vector<std::string> expected = lines;
    if (file.empty() || EndsInBreak(file))
        expected.emplace_back();
    std::string text;
    for (std::size_t i = 0; i < expected.size(); ++i)
        text += (i ? "\n" : "") + expected[i];

    const TextBuffer buffer = TextBuffer::fromFileBytes(std::string(file), TextBuffer::Advances {});
    FUZZ_REQUIRE(buffer.lineCount() == int(expected.size()));
    FUZZ_REQUIRE(buffer.size() == std::int64_t(text.size()));
    FUZZ_REQUIRE(buffer.text() == text);
    std::size_t longest = 0;
    for (int i = 0; i < buffer.lineCount(); ++i) {
        const std::string& line = expected[std::size_t(i)];
        std::string got;
        buffer.read(buffer.lineStart(i), buffer.lineLength(i), got);
        FUZZ_REQUIRE(got == line);
        longest = std::max(longest, line.size());
    }
    FUZZ_REQUIRE(buffer.maxLineLength() == std::int64_t(longest));
    return 0;
}
