// SPDX-License-Identifier: MIT
#pragma once
// Printing the benchmark's figures: one block per radix, then the targets.

#include "convert/convert.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct RadixFigures {
    convert::Radix radix;
    std::size_t inputBytes;  // the text, line breaks not counted
    std::size_t codeBytes;  // EncodeLines' output, the code text
    double encodeSeconds;  // EncodeLines over all lines, into new strings
    double freshMemcpySeconds;  // memcpy of codeBytes into new memory
    double warmEncodeSeconds;  // EncodeLine of all lines into one reused buffer
    double warmMemcpySeconds;  // memcpy of codeBytes into touched memory
    double decodeSeconds;  // DecodeLines over the code lines
    double passSeconds;  // file -> lines -> codes -> /dev/null
    bool passExact;  // the pass wrote every code and line break
    std::string tool;  // the standard tool's command line
    std::optional<double> toolSeconds;
    double toolTarget;  // how many times faster than the tool we aim to be
    bool roundTrip;  // DecodeLines gave back the text
};

void PrintInput(std::size_t bytes, std::size_t lines, unsigned seed);
void PrintRadix(const RadixFigures& figures);
// Returns true when every target was met (a skipped tool counts as met).
bool PrintTargets(const std::vector<RadixFigures>& all);
