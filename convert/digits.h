// SPDX-License-Identifier: MIT
#pragma once
// Internal: the digits of each radix, the one place that says which characters
// are digits and which character writes a value. The text forms, the
// encoder's tables and the decoder all read and write digits through these.

#include <cstdint>

namespace convert::detail {

inline constexpr std::int8_t NoDigit = -1;

struct DigitTable {
    std::int8_t value[256];  // the value of each byte as a digit, or NoDigit
    char character[16];  // the digit that writes each value 0 .. base-1
    int base;
};

constexpr DigitTable MakeDigitTable(int base)
{
    // Letters in upper case only: a lower-case letter is no digit.
    constexpr char characters[] = "0123456789ABCDEF";
    DigitTable t {};
    t.base = base;
    for (std::int8_t& v : t.value)
        v = NoDigit;
    for (int v = 0; v < base; ++v) {
        t.character[v] = characters[v];
        t.value[static_cast<unsigned char>(characters[v])] = std::int8_t(v);
    }
    return t;
}

// The value of `c` as a digit of `digits`, or NoDigit.
constexpr int DigitValue(const DigitTable& digits, char c)
{
    return digits.value[static_cast<unsigned char>(c)];
}

inline constexpr DigitTable DecDigits = MakeDigitTable(10);
inline constexpr DigitTable HexDigits = MakeDigitTable(16);
inline constexpr DigitTable BinDigits = MakeDigitTable(2);

}  // namespace convert::detail
