// SPDX-License-Identifier: MIT
#pragma once
// The code conversion library: text forms of one character code, and whole
// lines of text to lines of codes and back. Standard library only.
//
// A std::string here is a byte string of Windows-1251 bytes: every byte 0-255
// is one character, 0 and the line-break bytes 10 and 13 included.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

enum class Radix { Dec, Hex, Bin };

// Text forms of a code 0-255 (other values are taken modulo 256).
std::string ByteToDec(int code);  // "0" .. "255", no leading zeros
std::string ByteToHex(int code);  // "00" .. "FF", upper case
std::string ByteToBin(int code);  // "00000000" .. "11111111"

// Readings. They never fail.
// HexToByte reads the first two characters; anything but 1-9 and A-F counts as
// 0, so a one-character text is the high digit ("A" gives 160).
int HexToByte(std::string_view text);
// BinToByte reads the first eight characters from the right; a character other
// than 0 and 1 (or a missing one) throws away what was read to its right, so a
// short text is the high-order bits ("1" gives 128).
int BinToByte(std::string_view text);
// DecToInt reads up to three leading decimal digits: "007" gives 7, "999" 999.
int DecToInt(std::string_view text);

// One output line per input line: each character becomes a space and its code.
std::vector<std::string> EncodeLines(const std::vector<std::string>& lines, Radix radix);
// One output line per input line: the character of every code that follows a
// space.
std::vector<std::string> DecodeLines(const std::vector<std::string>& lines, Radix radix);

// Single-line forms that append to `out`; the two functions above are loops
// over these. Callers that stream large inputs use them directly.
void EncodeLine(std::string_view line, Radix radix, std::string& out);
void DecodeLine(std::string_view line, Radix radix, std::string& out);

// The hot loop behind EncodeLine, for callers that keep their own buffer:
// writes the codes of `line` at `dst`, which must have room for
// EncodeRoom(line.size(), radix) bytes, and returns the end of the codes. It
// may write scratch bytes past that end, inside the room.
char* EncodeLineTo(std::string_view line, Radix radix, char* dst);

// The most positions one look of the decoder reads after its space: 3, 2 or 8.
constexpr std::size_t DecodeLook(Radix radix);

// The loop behind DecodeLine, for a line that arrives in pieces: writes at
// `dst` the characters of the codes whose spaces stand in the first `starts`
// bytes of `text`, each look reading on inside `text` as far as it needs, and
// returns the end of what it wrote (at most one byte per space). With `text`
// the whole line and `starts` its length this is DecodeLine. A caller that
// has only the beginning of a line decodes up to DecodeLook(radix) bytes
// before the end of what it has, and puts what is left in front of the next
// piece; the pieces then give exactly what the whole line gives.
char* DecodeLineTo(std::string_view text, std::size_t starts, Radix radix, char* dst);

// The exact length of EncodeLine's output for `line`.
std::size_t EncodedLength(std::string_view line, Radix radix);
// The longest code text of one character with its space: 4, 3 or 9.
constexpr std::size_t MaxCodeLength(Radix radix)
{
    return radix == Radix::Dec ? 4 : radix == Radix::Hex ? 3 : 9;
}

constexpr std::size_t DecodeLook(Radix radix)
{
    return MaxCodeLength(radix) - 1;
}

// The room EncodeLineTo needs for a line of `length` bytes.
constexpr std::size_t EncodeRoom(std::size_t length, Radix radix)
{
    return length * MaxCodeLength(radix) + 16;
}

}  // namespace convert
