#include "convert/convert.h"

#include "convert/tables.h"

namespace convert {

std::string ByteToDec(int code)
{
    const int byte = code & 0xFF;
    // The table entry without its leading space.
    return std::string(detail::kEncodeTables.dec[byte] + 1, detail::kEncodeTables.decLength[byte] - 1u);
}

std::string ByteToHex(int code)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const int byte = code & 0xFF;
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

std::string ByteToBin(int code)
{
    // Each hex digit of the code written as four bits, high digit first.
    std::string bits;
    for (char digit : ByteToHex(code)) {
        const int value = digit <= '9' ? digit - '0' : digit - 'A' + 10;
        for (int bit = 3; bit >= 0; --bit)
            bits.push_back((value >> bit) & 1 ? '1' : '0');
    }
    return bits;
}

// The value of a digit as HexToByte reads it: the character 0 and anything
// that is not 1-9 or A-F (lower case included) count as 0.
static int HexDigitValue(char c)
{
    if (c >= '1' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

int HexToByte(std::string_view text)
{
    int value = 0;
    for (std::size_t position = 0; position < 2; ++position)
        value = value * 16 + (position < text.size() ? HexDigitValue(text[position]) : 0);
    return value;
}

int BinToByte(std::string_view text)
{
    int sum = 0;
    for (int position = 7; position >= 0; --position) {
        const char c = static_cast<std::size_t>(position) < text.size() ? text[position] : '\0';
        if (c == '1')
            sum += 1 << (7 - position);
        else if (c != '0')
            sum = 0;
    }
    return sum;
}

int DecToInt(std::string_view text)
{
    int value = 0;
    for (std::size_t i = 0; i < text.size() && i < 3 && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace convert
