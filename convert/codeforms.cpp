// SPDX-License-Identifier: MIT
#include "convert/convert.h"

#include "convert/digits.h"
#include "convert/tables.h"

namespace convert {

using detail::BinDigits;
using detail::DecDigits;
using detail::DigitValue;
using detail::HexDigits;
using detail::NoDigit;

std::string ByteToDec(int code)
{
    const int byte = code & 0xFF;
    // The table entry without its leading space.
    return std::string(detail::CodeTables.dec[byte] + 1, detail::CodeTables.decLength[byte] - 1u);
}

std::string ByteToHex(int code)
{
    const int byte = code & 0xFF;
    return {HexDigits.character[byte >> 4], HexDigits.character[byte & 0x0F]};
}

std::string ByteToBin(int code)
{
    // Each hex digit of the code written as four bits, high digit first.
    std::string bits;
    for (char digit : ByteToHex(code)) {
        const int value = DigitValue(HexDigits, digit);
        for (int bit = 3; bit >= 0; --bit)
            bits.push_back(BinDigits.character[(value >> bit) & 1]);
    }
    return bits;
}

int HexToByte(std::string_view text)
{
    // A position past the end and a character that is no hex digit (a
    // lower-case letter among them) both count as 0.
    int value = 0;
    for (std::size_t position = 0; position < 2; ++position) {
        const int digit = position < text.size() ? DigitValue(HexDigits, text[position]) : NoDigit;
        value = value * HexDigits.base + (digit == NoDigit ? 0 : digit);
    }
    return value;
}

int BinToByte(std::string_view text)
{
    int sum = 0;
    for (int position = 7; position >= 0; --position) {
        const std::size_t at = static_cast<std::size_t>(position);
        const int bit = at < text.size() ? DigitValue(BinDigits, text[at]) : NoDigit;
        // A position that is no bit, a missing one included, throws away the
        // bits to its right.
        if (bit == NoDigit)
            sum = 0;
        else
            sum += bit << (7 - position);
    }
    return sum;
}

int DecToInt(std::string_view text)
{
    int value = 0;
    for (std::size_t i = 0; i < text.size() && i < 3; ++i) {
        const int digit = DigitValue(DecDigits, text[i]);
        if (digit == NoDigit)
            break;
        value = value * DecDigits.base + digit;
    }
    return value;
}

}  // namespace convert
