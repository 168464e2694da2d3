/*
 * Computes the expected text and bytes for the conversion tests by simple means, without calling
 * the library's own conversions. Encoding goes byte by byte through ReferenceForm, with a space
 * before each code. Decoding goes the other way: each space opens a fixed-length window, the
 * characters valid for the radix are collected from it, and ReadCodeText turns them into one byte.
 * The functions share no state, so they can be called in any order.
 */
#include "reference.h"

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <random>

std::string Str(const QByteArray& bytes)
{
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

QByteArray Bytes(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::vector<std::string> StrLines(const QByteArrayList& lines)
{
    std::vector<std::string> result;
    for (const QByteArray& line : lines)
        result.push_back(Str(line));
    return result;
}

QByteArrayList BytesLines(const std::vector<std::string>& lines)
{
    QByteArrayList result;
    for (const std::string& line : lines)
        result.append(Bytes(line));
    return result;
}

const char* RadixName(convert::Radix radix)
{
    switch (radix) {
    case convert::Radix::Dec:
        return "Dec";
    case convert::Radix::Hex:
        return "Hex";
    case convert::Radix::Bin:
        return "Bin";
    }
    return "?";
}

std::string ReferenceForm(int code, convert::Radix radix)
{
    if (radix == convert::Radix::Bin)
        return std::bitset<8>(unsigned(code)).to_string();
    char text[8];
    std::snprintf(text, sizeof text, radix == convert::Radix::Dec ? "%d" : "%02X", code);
    return text;
}

std::string ReferenceEncodeLine(const std::string& line, convert::Radix radix)
{
    std::string out;
    // The unsigned type keeps bytes from 128 up positive; a signed char would pass byte 255 on as
    // -1.
    for (unsigned char byte : line) {
        out += ' ';
        out += ReferenceForm(byte, radix);
    }
    return out;
}

static bool Qualifies(char c, convert::Radix radix)
{
    switch (radix) {
    case convert::Radix::Dec:
        return c >= '0' && c <= '9';
    case convert::Radix::Hex:
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    case convert::Radix::Bin:
        return c == '0' || c == '1';
    }
    return false;
}

static std::size_t LookLength(convert::Radix radix)
{
    return radix == convert::Radix::Dec ? 3 : radix == convert::Radix::Hex ? 2 : 8;
}

static int ReadCodeText(std::string text, convert::Radix radix)
{
    switch (radix) {
    case convert::Radix::Dec:
        // Three digits can exceed a byte, so the value wraps: 999 becomes 231.
        return int(std::strtol(text.c_str(), nullptr, 10) % 256);
    case convert::Radix::Hex:
        // "A" becomes "A0", which reads as 160.
        text.resize(2, '0');  // a lone digit is the high one
        return int(std::strtol(text.c_str(), nullptr, 16));
    case convert::Radix::Bin:
        // "101" becomes "10100000", which reads as 160.
        text.resize(8, '0');  // missing bits are the low-order ones
        return int(std::strtol(text.c_str(), nullptr, 2));
    }
    return 0;
}

std::string ReferenceDecodeLine(const std::string& line, convert::Radix radix)
{
    std::string out;
    // The position moves on by one even after a code was read, so a space inside one window also
    // opens its own. In Hex, " 4 1" gives 64 from the first space and 16 from the second.
    for (std::size_t p = 0; p < line.size(); ++p) {
        if (line[p] != ' ')
            continue;
        std::string text;
        for (std::size_t q = p + 1; q <= p + LookLength(radix) && q < line.size(); ++q) {
            // Only Dec ends its window at a space; Hex and Bin skip it like other characters that
            // don't qualify, though it still uses up a place in the window.
            if (radix == convert::Radix::Dec && line[q] == ' ')
                break;
            if (Qualifies(line[q], radix))
                text += line[q];
        }
        // A space with no valid digit in its window adds no byte.
        if (!text.empty())
            out += char(ReadCodeText(text, radix));
    }
    return out;
}

std::string RandomLine(std::uint32_t seed, std::size_t length, const std::string& alphabet)
{
    std::mt19937 random(seed);
    std::string line(length, '\0');
    for (char& c : line)
        c = alphabet.empty() ? char(random() & 0xFF) : alphabet[random() % alphabet.size()];
    return line;
}
