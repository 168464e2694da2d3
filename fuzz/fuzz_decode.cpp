// SPDX-License-Identifier: MIT
// DecodeLines on arbitrary lines: it never fails, gives one output line per
// input line, and agrees with the plain reading of the decoding rule, position
// by position, without any of the library's shortcuts.

#include "convert/convert.h"
#include "fuzzinput.h"
#include "property.h"
#include "tests/reference/codes.h"

#include <cstdint>
#include <string>
#include <vector>

using convert::Radix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Radix radix = RadixOf(data[0]);
    const std::vector<std::string> lines = CutLines(AsBytes(data + 1, size - 1), '\n');

    const std::vector<std::string> decoded = convert::DecodeLines(lines, radix);
    FUZZ_REQUIRE(decoded.size() == lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        FUZZ_REQUIRE(decoded[i] == ReferenceDecodeLine(lines[i], radix));

    // The streaming form appends to what the caller already holds.
    std::string out = "kept";
    convert::DecodeLine(lines[0], radix, out);
    FUZZ_REQUIRE(out == "kept" + decoded[0]);

    // No lines give no lines.
    FUZZ_REQUIRE(convert::DecodeLines({}, radix).empty());
    return 0;
}
