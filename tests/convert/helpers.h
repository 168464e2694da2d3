// SPDX-License-Identifier: MIT
#pragma once
// Test helpers: conversions between the library's byte strings and QtTest's
// columns, radix names for row names, and random lines.

#include "convert/convert.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QMetaType>

#include <cstdint>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(convert::Radix)

std::string Str(const QByteArray& bytes);
QByteArray Bytes(const std::string& text);
std::vector<std::string> StrLines(const QByteArrayList& lines);
QByteArrayList BytesLines(const std::vector<std::string>& lines);

const char* RadixName(convert::Radix radix);
constexpr convert::Radix Radixes[] = {
    convert::Radix::Dec, convert::Radix::Hex, convert::Radix::Bin};

// `length` bytes drawn from `alphabet` (every byte 0-255 when empty).
std::string RandomLine(std::uint32_t seed, std::size_t length, const std::string& alphabet = {});
