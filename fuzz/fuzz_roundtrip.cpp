// SPDX-License-Identifier: MIT
// EncodeLines on arbitrary byte lines in every radix: each character becomes
// a space and its code text, EncodedLength tells the exact size, and
// DecodeLines gives back the very lines that were encoded.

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
    // The first byte cuts the rest into lines, so any other byte, the line
    // breaks and 0 included, can stand inside a line.
    const std::vector<std::string> lines = CutLines(AsBytes(data + 1, size - 1), char(data[0]));

    for (Radix radix : {Radix::Dec, Radix::Hex, Radix::Bin}) {
        const std::vector<std::string> encoded = convert::EncodeLines(lines, radix);
        FUZZ_REQUIRE(encoded.size() == lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string expected = ReferenceEncodeLine(lines[i], radix);
            FUZZ_REQUIRE(encoded[i] == expected);
            FUZZ_REQUIRE(convert::EncodedLength(lines[i], radix) == expected.size());
        }
        FUZZ_REQUIRE(convert::DecodeLines(encoded, radix) == lines);
    }
    return 0;
}
