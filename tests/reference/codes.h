// SPDX-License-Identifier: MIT
#pragma once
// The conversion rules read plainly, one character at a time, without any of
// the conversion library's tables or shortcuts: what it is checked against.

#include "convert/convert.h"

#include <string>
#include <string_view>
#include <vector>

// The text form of a code 0-255, from snprintf (Dec, Hex) and std::bitset (Bin).
std::string ReferenceForm(int code, convert::Radix radix);

// A line encoded one byte at a time: a space and ReferenceForm of each byte.
std::string ReferenceEncodeLine(std::string_view line, convert::Radix radix);

// A line decoded by walking every position and collecting the code text after
// each space into a string, read with strtol.
std::string ReferenceDecodeLine(std::string_view line, convert::Radix radix);

// Each line of `lines` through the one-line forms above, one output line per
// input line.
std::vector<std::string> ReferenceEncodeLines(
    const std::vector<std::string>& lines, convert::Radix radix);
std::vector<std::string> ReferenceDecodeLines(
    const std::vector<std::string>& lines, convert::Radix radix);
