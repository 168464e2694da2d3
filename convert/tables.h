// SPDX-License-Identifier: MIT
#pragma once
// Internal: the encoder's lookup tables, built from the digits of each radix
// and shared with the text forms. Every entry is a space followed by the code
// text of one byte, padded so that the hot loop copies a whole entry with one
// fixed-size store and then steps on by the entry's real length.

#include "convert/digits.h"

#include <cstdint>

namespace convert::detail {

struct EncodeTables {
    char dec[256][4];  // " 0" .. " 255"
    std::uint8_t decLength[256];  // 2, 3 or 4
    // The Dec entry read as a little-endian word, zero past its length, so
    // that two entries join into one 8-byte store with a shift.
    std::uint64_t decWord[256];
    char hex[256][4];  // " 00" .. " FF", one byte of padding
    std::uint64_t hexWord[256];  // the Hex entry as a little-endian word
    alignas(16) char bin[256][16];  // " 00000000" .. " 11111111", padded to 16
};

constexpr EncodeTables MakeEncodeTables()
{
    const char* const dec = DecDigits.character;
    const char* const hex = HexDigits.character;
    const char* const bin = BinDigits.character;
    EncodeTables t {};
    for (int byte = 0; byte < 256; ++byte) {
        int n = 0;
        t.dec[byte][n++] = ' ';
        if (byte >= 100)
            t.dec[byte][n++] = dec[byte / 100];
        if (byte >= 10)
            t.dec[byte][n++] = dec[byte / 10 % 10];
        t.dec[byte][n++] = dec[byte % 10];
        t.decLength[byte] = std::uint8_t(n);
        for (int k = 0; k < n; ++k)
            t.decWord[byte] |= std::uint64_t(static_cast<unsigned char>(t.dec[byte][k])) << (8 * k);

        t.hex[byte][0] = ' ';
        t.hex[byte][1] = hex[byte >> 4];
        t.hex[byte][2] = hex[byte & 0x0F];
        for (int k = 0; k < 3; ++k)
            t.hexWord[byte] |= std::uint64_t(static_cast<unsigned char>(t.hex[byte][k])) << (8 * k);

        t.bin[byte][0] = ' ';
        for (int bit = 0; bit < 8; ++bit)
            t.bin[byte][1 + bit] = bin[(byte >> (7 - bit)) & 1];
    }
    return t;
}

inline constexpr EncodeTables CodeTables = MakeEncodeTables();

}  // namespace convert::detail
