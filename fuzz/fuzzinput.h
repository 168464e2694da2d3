// SPDX-License-Identifier: MIT
#pragma once
// Turns a fuzz input into lines: the first byte picks the radix, and the
// rest is cut at every byte equal to `separator` (the separator itself never
// appears in a line, every other byte may).

#include "convert/convert.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline convert::Radix RadixOf(std::uint8_t byte)
{
    return byte % 3 == 0 ? convert::Radix::Dec
        : byte % 3 == 1  ? convert::Radix::Hex
                         : convert::Radix::Bin;
}

inline std::vector<std::string> CutLines(std::string_view bytes, char separator)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == separator) {
            lines.emplace_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    lines.emplace_back(bytes.substr(start));
    return lines;
}

inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}
