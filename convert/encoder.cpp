// SPDX-License-Identifier: MIT
#include "convert/convert.h"

#include "convert/append.h"
#include "convert/tables.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace convert {

namespace {

using detail::CodeTables;

// The hot loops: one table entry stored per byte, then a step by the entry's
// real length. The stores may run past the end by up to 15 bytes, inside EncodeRoom.
char* EncodeDec(const unsigned char* in, std::size_t n, char* dst)
{
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four bytes a step, as two stores of two joined entries each. The
        // offsets are sums of table lengths, so the stores do not wait on
        // each other, only the step does.
        const auto& t = CodeTables;
        for (; i + 4 <= n; i += 4) {
            const std::size_t l0 = t.decLength[in[i]];
            const std::size_t l1 = t.decLength[in[i + 1]];
            const std::size_t l2 = t.decLength[in[i + 2]];
            const std::size_t l3 = t.decLength[in[i + 3]];
            const std::uint64_t first = t.decWord[in[i]] | t.decWord[in[i + 1]] << (8 * l0);
            const std::uint64_t second = t.decWord[in[i + 2]] | t.decWord[in[i + 3]] << (8 * l2);
            std::memcpy(dst, &first, 8);
            std::memcpy(dst + l0 + l1, &second, 8);
            dst += l0 + l1 + l2 + l3;
        }
    }
    for (; i < n; ++i) {
        std::memcpy(dst, CodeTables.dec[in[i]], 4);
        dst += CodeTables.decLength[in[i]];
    }
    return dst;
}

char* EncodeHex(const unsigned char* in, std::size_t n, char* dst)
{
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Two entries joined into one 8-byte store, as for Dec.
        const auto& t = CodeTables;
        for (; i + 2 <= n; i += 2) {
            const std::uint64_t pair = t.hexWord[in[i]] | t.hexWord[in[i + 1]] << 24;
            std::memcpy(dst + 3 * i, &pair, 8);
        }
    }
    for (; i < n; ++i)
        std::memcpy(dst + 3 * i, CodeTables.hex[in[i]], 4);
    return dst + 3 * n;
}

char* EncodeBin(const unsigned char* in, std::size_t n, char* dst)
{
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(dst + 9 * i, CodeTables.bin[in[i]], 16);
    return dst + 9 * n;
}

char* EncodeInto(Radix radix, const unsigned char* in, std::size_t n, char* dst)
{
    switch (radix) {
    case Radix::Dec:
        return EncodeDec(in, n, dst);
    case Radix::Hex:
        return EncodeHex(in, n, dst);
    case Radix::Bin:
        return EncodeBin(in, n, dst);
    }
    return dst;
}

}  // namespace

std::size_t EncodedLength(std::string_view line, Radix radix)
{
    if (radix != Radix::Dec)
        return line.size() * MaxCodeLength(radix);
    // Written as comparisons rather than a table lookup so that it vectorises.
    std::size_t length = 0;
    for (unsigned char byte : line)
        length += 2u + (byte >= 10) + (byte >= 100);
    return length;
}

char* EncodeLineTo(std::string_view line, Radix radix, char* dst)
{
    return EncodeInto(radix, reinterpret_cast<const unsigned char*>(line.data()), line.size(), dst);
}

void EncodeLine(std::string_view line, Radix radix, std::string& out)
{
    // Room for the longest codes rather than a first pass to count the Dec
    // lengths; the string is then cut to what was written.
    detail::AppendWritten(out, EncodeRoom(line.size(), radix),
        [&](char* dst) { return EncodeLineTo(line, radix, dst); });
}

std::vector<std::string> EncodeLines(const std::vector<std::string>& lines, Radix radix)
{
    std::vector<std::string> result(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EncodeLine(lines[i], radix, result[i]);
    return result;
}

}  // namespace convert
