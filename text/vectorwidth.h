// SPDX-License-Identifier: MIT
#pragma once
// What the processor offers beyond the x86-64 every build may assume, asked
// once: the loops that read every byte of a text pick their widest form by
// it at run time, not through the loader, whose resolvers the sanitizers'
// runtimes meet before they are ready.

namespace vectorwidth {

#if defined(__x86_64__) && defined(__GNUC__)
// 32-byte vectors of every kind: AVX2.
inline bool Avx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// 64-byte compares and counts: AVX-512 F and BW, and popcnt.
inline bool Compares64()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("popcnt");
    return has;
}

// Table lookups of 64 bytes in a table of 128 in one step: AVX-512 VBMI too.
inline bool Lookups64()
{
    static const bool has = Compares64() && __builtin_cpu_supports("avx512vbmi");
    return has;
}

// All of x86-64-v4, for loops the compiler widens itself.
inline bool Level4()
{
    static const bool has = Compares64() && __builtin_cpu_supports("avx512vl")
        && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512cd");
    return has;
}
#else
inline bool Avx2()
{
    return false;
}
inline bool Compares64()
{
    return false;
}
inline bool Lookups64()
{
    return false;
}
inline bool Level4()
{
    return false;
}
#endif

}  // namespace vectorwidth
