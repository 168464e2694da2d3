// SPDX-License-Identifier: MIT
#pragma once
// What the find field holds, turned into the bytes to look for: text as the
// input pane would hold it (a line break one '\n'), or codes as the output
// pane writes them, one line of codes for each line of text.

#include "convert/convert.h"

#include <QString>

#include <string>

struct FindBytes {
    std::string bytes;
    QString error;  // empty when `bytes` is what the field means
};

// Every line break of the field (CR LF, CR, LF, U+2028, U+2029) is a break;
// every other character is its byte, the input pane's symbols for control
// bytes included. A character that Windows-1251 lacks is an error, not "?".
FindBytes BytesOfText(const QString& field);

// Codes separated by spaces, in the forms the output pane writes in
// `radix`: Dec 0 to 255, Hex two digits (either case), Bin eight. Each line
// of codes gives one line of bytes; anything else is an error.
FindBytes BytesOfCodes(const QString& field, convert::Radix radix);
