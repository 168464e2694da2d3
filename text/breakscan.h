// SPDX-License-Identifier: MIT
#pragma once
// Finding the line breaks of a run of bytes 64 at a time: a mask of where
// they are from wide compares, then its set bits, so that a text of nothing
// but breaks costs no call per break and a text with few costs a compare per
// 16 bytes. SSE2 is part of every x86-64; elsewhere the same masks are built
// a byte at a time.

#include "text/vectorwidth.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define CHARCODES_WIDE_COUNT 1
#include <immintrin.h>
#endif

namespace breakscan {

// Bit i set where p[i] == c, for the 64 bytes at p.
inline std::uint64_t Mask64(const char* p, char c)
{
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi8(c);
    const auto part = [&](int k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        return std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, needle))));
    };
    return part(0) | part(1) << 16 | part(2) << 32 | part(3) << 48;
#else
    std::uint64_t m = 0;
    for (int i = 0; i < 64; ++i)
        m |= std::uint64_t(p[i] == c) << i;
    return m;
#endif
}

// The same for the first `n` (< 64) bytes.
inline std::uint64_t MaskTail(const char* p, std::size_t n, char c)
{
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i)
        m |= std::uint64_t(p[i] == c) << i;
    return m;
}

inline int PopCount(std::uint64_t m)
{
    return __builtin_popcountll(m);
}

inline int LowestBit(std::uint64_t m)
{
    return __builtin_ctzll(m);
}

#ifdef CHARCODES_WIDE_COUNT
// Where the processor compares 64 bytes at once, a count of a large text
// takes a quarter of the 16-byte one's time.
[[gnu::target("avx512f,avx512bw,popcnt")]] inline std::size_t CountWide(
    const char* p, std::size_t n, char c, char also, bool& seen, std::size_t& done)
{
    const __m512i needle = _mm512_set1_epi8(c);
    const __m512i other = _mm512_set1_epi8(also);
    std::size_t count = 0;
    __mmask64 any = 0;
    std::size_t i = 0;
    for (; n - i >= 64; i += 64) {
        const __m512i bytes = _mm512_loadu_si512(p + i);
        count += std::size_t(__builtin_popcountll(_mm512_cmpeq_epi8_mask(bytes, needle)));
        any |= _mm512_cmpeq_epi8_mask(bytes, other);
    }
    seen = seen || any != 0;
    done = i;
    return count;
}
#endif

// How many bytes of [p, p + n) are `c`, and whether any is `also`.
inline std::size_t Count(const char* p, std::size_t n, char c, char also, bool& seen)
{
    std::size_t count = 0;
    std::size_t i = 0;
#ifdef CHARCODES_WIDE_COUNT
    if (n >= 256 && vectorwidth::Compares64())
        count = CountWide(p, n, c, also, seen, i);
#endif
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi8(c);
    const __m128i other = _mm_set1_epi8(also);
    const __m128i zero = _mm_setzero_si128();
    __m128i any = zero;
    while (n - i >= 16) {
        // Byte counters, summed into 64-bit ones before any can overflow.
        __m128i counts = zero;
        const std::size_t run = std::min<std::size_t>((n - i) / 16, 255);
        for (std::size_t k = 0; k < run; ++k, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, needle));
            any = _mm_or_si128(any, _mm_cmpeq_epi8(bytes, other));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        count += std::size_t(_mm_cvtsi128_si64(sums)) + std::size_t(_mm_extract_epi16(sums, 4));
    }
    seen = seen || _mm_movemask_epi8(any) != 0;
#endif
    for (; i < n; ++i) {
        count += p[i] == c;
        seen = seen || p[i] == also;
    }
    return count;
}

inline std::size_t Count(const char* p, std::size_t n, char c)
{
    bool seen = false;
    return Count(p, n, c, c, seen);
}

// Calls visit(i) for every i of [0, n) where p[i] == c, in order, until
// one returns true; returns whether one did.
template<typename Visit>
inline bool ForEach(const char* p, std::size_t n, char c, Visit&& visit)
{
    std::size_t i = 0;
    for (; n - i >= 64; i += 64) {
        for (std::uint64_t m = Mask64(p + i, c); m; m &= m - 1)
            if (visit(i + std::size_t(LowestBit(m))))
                return true;
    }
    for (std::uint64_t m = MaskTail(p + i, n - i, c); m; m &= m - 1)
        if (visit(i + std::size_t(LowestBit(m))))
            return true;
    return false;
}

// The offset of the `k`-th (from 1) `c` in [p, p + n); n when there are
// fewer, with `k` lowered by those there were.
inline std::size_t FindNth(const char* p, std::size_t n, char c, std::size_t& k)
{
    std::size_t i = 0;
    const auto within = [&](std::uint64_t m) -> bool {
        const auto found = std::size_t(PopCount(m));
        if (found < k) {
            k -= found;
            return false;
        }
        for (; k > 1; --k)
            m &= m - 1;
        i += std::size_t(LowestBit(m));
        return true;
    };
    for (; n - i >= 64; i += 64)
        if (within(Mask64(p + i, c)))
            return i;
    if (i < n && within(MaskTail(p + i, n - i, c)))
        return i;
    return n;
}

}  // namespace breakscan
