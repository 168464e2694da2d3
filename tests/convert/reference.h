#pragma once
// Test helpers: conversions between the library's byte strings and QtTest's
// columns, and plain reference forms computed without the library, to check
// it against.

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
constexpr convert::Radix kRadixes[] = {convert::Radix::Dec, convert::Radix::Hex, convert::Radix::Bin};

// The text form of a code, from snprintf (Dec, Hex) and std::bitset (Bin).
std::string ReferenceForm(int code, convert::Radix radix);
// A line encoded one byte at a time with ReferenceForm.
std::string ReferenceEncodeLine(const std::string& line, convert::Radix radix);
// A line decoded by walking every position and collecting the code text after
// each space into a string, read with strtol: slow and literal.
std::string ReferenceDecodeLine(const std::string& line, convert::Radix radix);

// `length` bytes drawn from `alphabet` (every byte 0-255 when empty).
std::string RandomLine(std::uint32_t seed, std::size_t length, const std::string& alphabet = {});
