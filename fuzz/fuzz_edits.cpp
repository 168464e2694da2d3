// SPDX-License-Identifier: MIT
// The line index through edits, against the starts read off a plain copy of
// the text after each one. The input is a loaded text and a list of edits:
//
//   byte 0      how the text is made: the low bit, loaded from the bytes or
//               typed into an empty store whose groups keep 32-bit offsets
//               only up to a small span (so that groups kept whole show up
//               without gigabytes); the rest, how many bytes follow for it
//   the text    those bytes, each a byte of the text, but for 0xFF, which
//               stands for 300 'w' (lines longer than 16-bit offsets hold)
//   the edits   5 bytes each: where (2), how much goes (1), what comes (2):
//               a count and a kind: a byte, line breaks, or long lines
//
// After every edit the lines, their starts, the longest line and the line of
// a position are compared with the copy.

#include "property.h"
#include "text/textbuffer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::int64_t> StartsOf(const std::string& text)
{
    std::vector<std::int64_t> starts {0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            starts.push_back(std::int64_t(i) + 1);
    return starts;
}

void Compare(const TextBuffer& buffer, const std::string& text, std::size_t probe)
{
    const std::vector<std::int64_t> starts = StartsOf(text);
    FUZZ_REQUIRE(buffer.lineCount() == int(starts.size()));
    FUZZ_REQUIRE(buffer.equals(text));
    std::int64_t longest = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        FUZZ_REQUIRE(buffer.lineStart(int(i)) == starts[i]);
        const std::int64_t end =
            i + 1 < starts.size() ? starts[i + 1] - 1 : std::int64_t(text.size());
        longest = std::max(longest, end - starts[i]);
    }
    FUZZ_REQUIRE(buffer.maxLineLength() == longest);
    const auto pos = std::int64_t(probe % (text.size() + 1));
    const auto line = std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin() - 1;
    FUZZ_REQUIRE(buffer.lineOf(pos) == int(line));
    std::size_t walked = 0;
    buffer.forEachLineSpan(0, buffer.lineCount(), [&](Line l, Position start, Position end) {
        FUZZ_REQUIRE(l == int(walked) && start == starts[walked]);
        FUZZ_REQUIRE(end
            == (walked + 1 < starts.size() ? starts[walked + 1] - 1 : std::int64_t(text.size())));
        ++walked;
    });
    FUZZ_REQUIRE(walked == starts.size());
}

std::string Expand(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes)
        out += c == char(0xFF) ? std::string(300, 'w') : std::string(1, c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool loaded = (data[0] & 1) != 0;
    const std::size_t textBytes = std::min<std::size_t>(data[0] >> 1, size - 1);
    std::string text = Expand(std::string_view(reinterpret_cast<const char*>(data) + 1, textBytes));
    TextBuffer buffer =
        loaded ? TextBuffer::fromFileBytes(std::string(text)) : TextBuffer(MaxLines, 20000);
    if (!loaded)
        buffer.replace(0, 0, text);
    // The load turns CR and CR LF into one '\n' each.
    if (loaded) {
        std::string turned;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                turned += '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                turned += text[i];
            }
        }
        text = turned;
    }
    Compare(buffer, text, 0);

    const std::uint8_t* edit = data + 1 + textBytes;
    std::size_t left = size - 1 - textBytes;
    for (; left >= 5; edit += 5, left -= 5) {
        const auto pos = std::size_t((edit[0] << 8 | edit[1]) % (text.size() + 1));
        const std::size_t removed =
            std::min<std::size_t>(edit[2] * std::size_t(edit[2] >> 4), text.size() - pos);
        const std::size_t count = edit[3];
        std::string inserted;
        switch (edit[4] % 4) {
        case 0:
            inserted.assign(count, char(edit[4]));
            break;
        case 1:
            inserted.assign(count, '\n');
            break;
        case 2:  // short lines
            for (std::size_t k = 0; k < count; ++k)
                inserted += std::string(k % 5, 'a') + '\n';
            break;
        default:  // a line longer than 16-bit offsets hold, and empty ones
            inserted = std::string(70000, 'L') + '\n' + std::string(count % 4, '\n');
            break;
        }
        // Kept small enough to compare whole after every edit.
        if (text.size() + inserted.size() > (std::size_t(1) << 21))
            inserted.clear();
        buffer.replace(std::int64_t(pos), std::int64_t(removed), inserted);
        text.replace(pos, removed, inserted);
        Compare(buffer, text, std::size_t(edit[0]) * 7919 + edit[1]);
    }
    return 0;
}
