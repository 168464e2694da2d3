// SPDX-License-Identifier: MIT
#include "tests/reference/codes.h"

#include <bitset>
#include <cstdio>
#include <cstdlib>

using convert::Radix;

std::string ReferenceForm(int code, Radix radix)
{
    if (radix == Radix::Bin)
        return std::bitset<8>(unsigned(code)).to_string();
    char text[8];
    std::snprintf(text, sizeof text, radix == Radix::Dec ? "%d" : "%02X", code);
    return text;
}

std::string ReferenceEncodeLine(std::string_view line, Radix radix)
{
    std::string out;
    for (unsigned char byte : line) {
        out += ' ';
        out += ReferenceForm(byte, radix);
    }
    return out;
}

namespace {

// A character a look collects: 0-9 in Dec, 0-9 and upper-case A-F in Hex, 0
// and 1 in Bin.
bool Qualifies(char c, Radix radix)
{
    switch (radix) {
    case Radix::Dec:
        return c >= '0' && c <= '9';
    case Radix::Hex:
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    case Radix::Bin:
        return c == '0' || c == '1';
    }
    return false;
}

// The positions after a space that a look examines.
std::size_t LookLength(Radix radix)
{
    return radix == Radix::Dec ? 3 : radix == Radix::Hex ? 2 : 8;
}

// The code of a collected text: the Dec value modulo 256; in Hex and Bin a
// short text is the high digits, the missing low ones counting as 0.
int ReadCodeText(std::string text, Radix radix)
{
    switch (radix) {
    case Radix::Dec:
        return int(std::strtol(text.c_str(), nullptr, 10) % 256);
    case Radix::Hex:
        text.resize(2, '0');
        return int(std::strtol(text.c_str(), nullptr, 16));
    case Radix::Bin:
        text.resize(8, '0');
        return int(std::strtol(text.c_str(), nullptr, 2));
    }
    return 0;
}

}  // namespace

std::string ReferenceDecodeLine(std::string_view line, Radix radix)
{
    std::string out;
    for (std::size_t p = 0; p < line.size(); ++p) {
        if (line[p] != ' ')
            continue;
        std::string text;
        for (std::size_t q = p + 1; q <= p + LookLength(radix) && q < line.size(); ++q) {
            // In Dec a space ends the look, so that a one-digit code keeps to
            // itself; elsewhere a position that does not qualify is skipped.
            if (radix == Radix::Dec && line[q] == ' ')
                break;
            if (Qualifies(line[q], radix))
                text += line[q];
        }
        if (!text.empty())
            out += char(ReadCodeText(text, radix));
    }
    return out;
}

std::vector<std::string> ReferenceEncodeLines(const std::vector<std::string>& lines, Radix radix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(ReferenceEncodeLine(line, radix));
    return out;
}

std::vector<std::string> ReferenceDecodeLines(const std::vector<std::string>& lines, Radix radix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(ReferenceDecodeLine(line, radix));
    return out;
}
