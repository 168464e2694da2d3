// SPDX-License-Identifier: MIT
// SplitLines on arbitrary bytes against a plain reading of the rule: CR LF, a
// lone CR and a lone LF each end one line, every other byte stays in its line
// in order, and a break at the very end starts no further line.

#include "platform/linebreaks.h"
#include "property.h"
#include "tests/reference/linebreaks.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = SplitLines(input);
    const std::vector<std::string> expected = ReferenceSplit(input);

    FUZZ_REQUIRE(lines.size() == expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_REQUIRE(lines[i] == expected[i]);
        // Views into the input itself, not into a copy that may be gone.
        FUZZ_REQUIRE(lines[i].empty()
            || (lines[i].data() >= input.data()
                && lines[i].data() + lines[i].size() <= input.data() + input.size()));
    }
    return 0;
}
