#include "convert/convert.h"

#include <algorithm>
#include <cstring>

namespace convert {

static bool IsDecDigit(unsigned char c) { return c >= '0' && c <= '9'; }
static bool IsHexDigit(unsigned char c) { return IsDecDigit(c) || (c >= 'A' && c <= 'F'); }

// Each look starts after the space at `space` and examines at most the next
// few positions of the line; positions that do not qualify are skipped. It
// returns the code, or -1 when it collected no digit.

static int LookDec(std::string_view line, std::size_t space)
{
    int value = 0;
    int digits = 0;
    const std::size_t end = std::min(line.size(), space + 4);
    for (std::size_t p = space + 1; p < end; ++p) {
        const unsigned char c = line[p];
        // A space ends the look, so that a one-digit code is not joined with
        // the first digit of the code after it.
        if (c == ' ')
            break;
        if (IsDecDigit(c)) {
            value = value * 10 + (c - '0');
            ++digits;
        }
    }
    return digits ? value & 0xFF : -1;
}

static int LookHex(std::string_view line, std::size_t space)
{
    char text[2];
    std::size_t collected = 0;
    const std::size_t end = std::min(line.size(), space + 3);
    for (std::size_t p = space + 1; p < end; ++p)
        if (IsHexDigit(line[p]))
            text[collected++] = line[p];
    return collected ? HexToByte(std::string_view(text, collected)) : -1;
}

static int LookBin(std::string_view line, std::size_t space)
{
    int bits = 0;
    int collected = 0;
    const std::size_t end = std::min(line.size(), space + 9);
    for (std::size_t p = space + 1; p < end; ++p) {
        const char c = line[p];
        if (c == '0' || c == '1') {
            bits = bits << 1 | (c - '0');
            ++collected;
        }
    }
    // Fewer than eight bits are the high-order ones, as BinToByte reads them.
    return collected ? bits << (8 - collected) : -1;
}

void DecodeLine(std::string_view line, Radix radix, std::string& out)
{
    int (*look)(std::string_view, std::size_t) =
        radix == Radix::Dec ? LookDec : radix == Radix::Hex ? LookHex : LookBin;
    const char* begin = line.data();
    const char* end = begin + line.size();
    for (const char* p = begin; p < end;) {
        const char* space = static_cast<const char*>(std::memchr(p, ' ', std::size_t(end - p)));
        if (!space)
            break;
        const int code = look(line, std::size_t(space - begin));
        if (code >= 0)
            out.push_back(char(code));
        p = space + 1;
    }
}

std::vector<std::string> DecodeLines(const std::vector<std::string>& lines, Radix radix)
{
    std::vector<std::string> result(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        DecodeLine(lines[i], radix, result[i]);
    return result;
}

}  // namespace convert
