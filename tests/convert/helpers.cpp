// SPDX-License-Identifier: MIT
#include "helpers.h"

#include <random>

std::string Str(const QByteArray& bytes)
{
    // The size is passed explicitly so that zero bytes inside the data are kept instead of ending
    // the string.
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
    // Reached only when the value matches none of the three enumerators.
    return "?";
}

std::string RandomLine(std::uint32_t seed, std::size_t length, const std::string& alphabet)
{
    std::mt19937 random(seed);
    std::string line(length, '\0');
    // The generator's sequence is fixed by the C++ standard, so equal arguments give the same line
    // on each run. The empty case is tested first because a modulo by an alphabet size of 0 would
    // be undefined.
    for (char& c : line)
        c = alphabet.empty() ? char(random() & 0xFF) : alphabet[random() % alphabet.size()];
    return line;
}
