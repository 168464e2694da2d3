// DecodeLines on arbitrary lines: it never fails, gives one output line per
// input line, and agrees with a plain reading of the decoding rule written
// here position by position, without any of the library's shortcuts.

#include "convert/convert.h"
#include "fuzz/fuzzinput.h"
#include "fuzz/property.h"

#include <cstdint>
#include <string>
#include <vector>

using convert::Radix;

static bool Qualifies(unsigned char c, Radix radix)
{
    switch (radix) {
    case Radix::Dec: return c >= '0' && c <= '9';
    case Radix::Hex: return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    case Radix::Bin: return c == '0' || c == '1';
    }
    return false;
}

static int Reading(const std::string& text, Radix radix)
{
    int value = 0;
    switch (radix) {
    case Radix::Dec:
        for (char c : text)
            value = value * 10 + (c - '0');
        return value % 256;
    case Radix::Hex:
        // Two positions always; a missing second digit counts as 0.
        for (std::size_t i = 0; i < 2; ++i) {
            const char c = i < text.size() ? text[i] : '0';
            value = value * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
        }
        return value;
    case Radix::Bin:
        // Read from the left, so that a short text gives the high-order bits.
        for (std::size_t i = 0; i < 8; ++i)
            value = value * 2 + (i < text.size() && text[i] == '1');
        return value;
    }
    return -1;
}

static std::string ReferenceDecode(const std::string& line, Radix radix)
{
    const std::size_t reach = radix == Radix::Dec ? 3 : radix == Radix::Hex ? 2 : 8;
    std::string out;
    for (std::size_t p = 0; p < line.size(); ++p) {
        if (line[p] != ' ')
            continue;
        std::string text;
        for (std::size_t q = p + 1; q <= p + reach && q < line.size(); ++q) {
            if (radix == Radix::Dec && line[q] == ' ')
                break;
            if (Qualifies(line[q], radix))
                text += line[q];
        }
        if (!text.empty())
            out += char(Reading(text, radix));
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Radix radix = RadixOf(data[0]);
    const std::vector<std::string> lines = CutLines(AsBytes(data + 1, size - 1), '\n');

    const std::vector<std::string> decoded = convert::DecodeLines(lines, radix);
    FUZZ_REQUIRE(decoded.size() == lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        FUZZ_REQUIRE(decoded[i] == ReferenceDecode(lines[i], radix));

    // The streaming form appends to what the caller already holds.
    std::string out = "kept";
    convert::DecodeLine(lines[0], radix, out);
    FUZZ_REQUIRE(out == "kept" + decoded[0]);

    // No lines give no lines.
    FUZZ_REQUIRE(convert::DecodeLines({}, radix).empty());
    return 0;
}
