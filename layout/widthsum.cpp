// SPDX-License-Identifier: MIT
#include "layout/widthsum.h"

#include "text/vectorwidth.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define CHARCODES_WIDE_SUM 1
#include <immintrin.h>
#endif

namespace {

using Table = WidthSum::Table;

// Eight bytes are loaded at once and summed into four independent sums, so
// that the table loads overlap. GCC's vectoriser turns it into shuffles
// between vector and integer registers that take twice as long.
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-tree-vectorize")]]
#endif
std::int64_t
SumBytewise(const Table& table, const unsigned char* p, std::size_t n)
{
    std::int64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        s0 += table[w & 0xFF] + table[(w >> 32) & 0xFF];
        s1 += table[(w >> 8) & 0xFF] + table[(w >> 40) & 0xFF];
        s2 += table[(w >> 16) & 0xFF] + table[(w >> 48) & 0xFF];
        s3 += table[(w >> 24) & 0xFF] + table[w >> 56];
    }
    for (; i < n; ++i)
        s0 += table[p[i]];
    return s0 + s1 + s2 + s3;
}

bool LinesBytewise(const Table& table, const unsigned char* p, std::size_t n, std::int64_t& open,
    std::vector<std::int64_t>& ended, int stop)
{
    if (stop >= 0 && n > 0 && std::memchr(p, stop, n))
        return false;
    std::int64_t sum = open;
    while (true) {
        const void* found = n > 0 ? std::memchr(p, '\n', n) : nullptr;
        const std::size_t k = found ? std::size_t(static_cast<const unsigned char*>(found) - p) : n;
        sum += SumBytewise(table, p, k);
        if (!found)
            break;
        ended.push_back(sum);
        sum = 0;
        p += k + 1;
        n -= k + 1;
    }
    open = sum;
    return true;
}

#ifdef CHARCODES_WIDE_SUM
// GCC 12's headers leave the lanes of an undefined vector "uninitialized".
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define CHARCODES_VBMI [[gnu::target("avx512f,avx512bw,avx512vbmi")]]

// One plane of the table: the 256 values of one byte of its entries.
template<int Planes>
struct Lookup {
    __m512i part[Planes][4];
    __m512i shift[Planes];
};

template<int Planes>
CHARCODES_VBMI inline void Load(
    Lookup<Planes>& l, const std::uint8_t (*plane)[256], const int* shift)
{
    for (int k = 0; k < Planes; ++k) {
        for (int q = 0; q < 4; ++q)
            l.part[k][q] = _mm512_loadu_si512(plane[k] + 64 * q);
        l.shift[k] = _mm512_set1_epi64(shift[k]);
    }
}

// The 64 bytes' entries, a plane at a time.
template<int Planes>
struct Looked {
    __m512i plane[Planes];
};

template<int Planes>
CHARCODES_VBMI inline Looked<Planes> LookUp(const Lookup<Planes>& l, __m512i v)
{
    const __mmask64 high = _mm512_movepi8_mask(v);
    Looked<Planes> looked;
    for (int k = 0; k < Planes; ++k) {
        const __m512i lo = _mm512_permutex2var_epi8(l.part[k][0], v, l.part[k][1]);
        const __m512i hi = _mm512_permutex2var_epi8(l.part[k][2], v, l.part[k][3]);
        looked.plane[k] = _mm512_mask_blend_epi8(high, lo, hi);
    }
    return looked;
}

// The entries of the bytes `keep` holds, each plane's bytes summed in eight
// lanes and moved up to their place: a lane's sum of its eight bytes' entries.
template<int Planes>
CHARCODES_VBMI inline __m512i Sum(
    const Lookup<Planes>& l, const Looked<Planes>& looked, __mmask64 keep)
{
    const __m512i zero = _mm512_setzero_si512();
    __m512i sum = zero;
    for (int k = 0; k < Planes; ++k) {
        const __m512i bytes = _mm512_maskz_mov_epi8(keep, looked.plane[k]);
        sum = _mm512_add_epi64(sum, _mm512_sllv_epi64(_mm512_sad_epu8(bytes, zero), l.shift[k]));
    }
    return sum;
}

template<int Planes>
CHARCODES_VBMI inline __m512i Entries(const Lookup<Planes>& l, __m512i v, __mmask64 keep)
{
    return Sum(l, LookUp(l, v), keep);
}

template<int Planes>
CHARCODES_VBMI std::int64_t SumWide(
    const std::uint8_t (*plane)[256], const int* shift, const unsigned char* p, std::size_t n)
{
    Lookup<Planes> l;
    Load(l, plane, shift);
    __m512i sum = _mm512_setzero_si512();
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64)
        sum = _mm512_add_epi64(sum, Entries(l, _mm512_loadu_si512(p + i), ~__mmask64(0)));
    if (i < n) {
        const __mmask64 keep = (__mmask64(1) << (n - i)) - 1;
        sum = _mm512_add_epi64(sum, Entries(l, _mm512_maskz_loadu_epi8(keep, p + i), keep));
    }
    return std::int64_t(_mm512_reduce_add_epi64(sum));
}

template<int Planes>
CHARCODES_VBMI bool LinesWide(const Table& table, const std::uint8_t (*plane)[256],
    const int* shift, const unsigned char* p, std::size_t n, std::int64_t& open,
    std::vector<std::int64_t>& ended, int stop)
{
    Lookup<Planes> l;
    Load(l, plane, shift);
    const std::size_t before = ended.size();
    const __m512i breakByte = _mm512_set1_epi8('\n');
    const __m512i stopByte = _mm512_set1_epi8(char(stop));
    // The open line's sum: in lanes over blocks without a break, in `sum`
    // once one is met.
    __m512i lanes = _mm512_setzero_si512();
    bool inLanes = false;
    std::int64_t sum = open;
    for (std::size_t i = 0; i < n; i += 64) {
        // A masked load costs several plain ones: only the last block has one.
        const bool whole = n - i >= 64;
        const __mmask64 valid = whole ? ~__mmask64(0) : (__mmask64(1) << (n - i)) - 1;
        const __m512i v = whole ? _mm512_loadu_si512(p + i) : _mm512_maskz_loadu_epi8(valid, p + i);
        if (stop >= 0 && _mm512_mask_cmpeq_epi8_mask(valid, v, stopByte)) {
            ended.resize(before);
            return false;
        }
        __mmask64 breaks = _mm512_mask_cmpeq_epi8_mask(valid, v, breakByte);
        if (breaks == 0) {
            lanes = _mm512_add_epi64(lanes, Entries(l, v, valid));
            inLanes = true;
            continue;
        }
        const Looked<Planes> looked = LookUp(l, v);
        __mmask64 left = valid;  // bytes of the block not yet summed
        do {
            const __mmask64 at = breaks & (~breaks + 1);
            const __mmask64 line = left & (at - 1);
            // A line of a few bytes costs less looked up one by one.
            if (std::popcount(line) <= 4) {
                for (__mmask64 b = line; b != 0; b &= b - 1)
                    sum += table[p[i + std::size_t(std::countr_zero(b))]];
            } else {
                lanes = _mm512_add_epi64(lanes, Sum(l, looked, line));
                inLanes = true;
            }
            if (inLanes) {
                sum += std::int64_t(_mm512_reduce_add_epi64(lanes));
                lanes = _mm512_setzero_si512();
                inLanes = false;
            }
            ended.push_back(sum);
            sum = 0;
            left &= ~(at | (at - 1));
            breaks &= breaks - 1;
        } while (breaks != 0);
        if (left != 0) {
            lanes = _mm512_add_epi64(lanes, Sum(l, looked, left));
            inLanes = true;
        }
    }
    open = sum + std::int64_t(_mm512_reduce_add_epi64(lanes));
    return true;
}
#pragma GCC diagnostic pop
#endif

}  // namespace

WidthSum::WidthSum(const Table& table, Kernel kernel)
    : table_(table)
{
#ifdef CHARCODES_WIDE_SUM
    if (kernel != Kernel::Best || !vectorwidth::Lookups64())
        return;
    // The bytes of the entries that are not 0 for every byte value; an
    // entry with more of them (a negative one has all 8) is summed bytewise.
    int planes = 0;
    for (int k = 0; k < 8; ++k) {
        bool used = false;
        for (const std::int64_t e : table)
            used = used || ((std::uint64_t(e) >> (8 * k)) & 0xFF) != 0;
        if (!used)
            continue;
        if (planes == MaxPlanes)
            return;
        for (std::size_t b = 0; b < 256; ++b)
            plane_[std::size_t(planes)][b] = std::uint8_t(std::uint64_t(table[b]) >> (8 * k));
        shift_[std::size_t(planes)] = 8 * k;
        ++planes;
    }
    planes_ = planes;
#else
    (void)kernel;
#endif
}

std::int64_t WidthSum::operator()(std::string_view bytes) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
#ifdef CHARCODES_WIDE_SUM
    // Below a few blocks the wide loop's set-up costs more than it saves.
    if (n >= 64) {
        const auto* plane = reinterpret_cast<const std::uint8_t(*)[256]>(plane_.data());
        switch (planes_) {
        case 1:
            return SumWide<1>(plane, shift_.data(), p, n);
        case 2:
            return SumWide<2>(plane, shift_.data(), p, n);
        case 3:
            return SumWide<3>(plane, shift_.data(), p, n);
        case 4:
            return SumWide<4>(plane, shift_.data(), p, n);
        default:
            break;
        }
    }
#endif
    return SumBytewise(table_, p, n);
}

bool WidthSum::sumLines(
    std::string_view bytes, std::int64_t& open, std::vector<std::int64_t>& ended, int stop) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
#ifdef CHARCODES_WIDE_SUM
    const auto* plane = reinterpret_cast<const std::uint8_t(*)[256]>(plane_.data());
    switch (planes_) {
    case 1:
        return LinesWide<1>(table_, plane, shift_.data(), p, n, open, ended, stop);
    case 2:
        return LinesWide<2>(table_, plane, shift_.data(), p, n, open, ended, stop);
    case 3:
        return LinesWide<3>(table_, plane, shift_.data(), p, n, open, ended, stop);
    case 4:
        return LinesWide<4>(table_, plane, shift_.data(), p, n, open, ended, stop);
    default:
        break;
    }
#endif
    return LinesBytewise(table_, p, n, open, ended, stop);
}
