// SPDX-License-Identifier: MIT
#include "report.h"

#include <cstdio>

namespace {

// Turns measured seconds and byte counts into printed rates and ratios, taking every figure from
// RadixFigures and measuring nothing itself. PrintRadix writes the block for one radix as soon as
// it has been measured. PrintTargets later goes over all the radixes, holds each ratio against its
// limit and returns the result that main turns into the exit status.
constexpr double Megabyte = 1e6;
// A ceiling, in multiples of the memcpy time, whereas DecodeMBps is a floor.
constexpr double EncodeToMemcpyLimit = 3.0;
constexpr double DecodeMBps = 300.0;

const char* Name(convert::Radix radix)
{
    return radix == convert::Radix::Dec ? "Dec" : radix == convert::Radix::Hex ? "Hex" : "Bin";
}

double MBps(std::size_t bytes, double seconds)
{
    // Megabytes here are 10^6 bytes, but main sizes the input in units of 2^20, so --mb 64 is
    // reported as about 67.1 MB.
    return bytes / Megabyte / seconds;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

}  // namespace

void PrintInput(std::size_t bytes, std::size_t lines, unsigned seed)
{
    // The line lengths and run counts are fixed text: they have to follow MakeLines and main's
    // Runs and ShortRuns when those change.
    std::printf(
        "input: %.1f MB in %zu lines of 64-96 random bytes (no CR, LF), seed %u; best of 3 runs\n"
        "(of 7 for the reused-buffer encode, memcpy and our pass), the standard tools one run "
        "each\n\n",
        bytes / Megabyte, lines, seed);
}

void PrintRadix(const RadixFigures& f)
{
    std::printf("%s (code text %.1f MB)\n", Name(f.radix), f.codeBytes / Megabyte);
    std::printf("  EncodeLines          %7.3f s %6.0f MB/s of input      %5.2fx memcpy into new "
                "memory (%.3f s)\n",
        f.encodeSeconds, MBps(f.inputBytes, f.encodeSeconds),
        f.encodeSeconds / f.freshMemcpySeconds, f.freshMemcpySeconds);
    std::printf("  EncodeLine, reused   %7.3f s %6.0f MB/s of input      %5.2fx memcpy into "
                "touched memory (%.3f s)\n",
        f.warmEncodeSeconds, MBps(f.inputBytes, f.warmEncodeSeconds),
        f.warmEncodeSeconds / f.warmMemcpySeconds, f.warmMemcpySeconds);
    std::printf("  DecodeLines          %7.3f s %6.0f MB/s of code text  round trip %s\n",
        f.decodeSeconds, MBps(f.codeBytes, f.decodeSeconds), f.roundTrip ? "exact" : "BROKEN");
    std::printf("  our pass             %7.3f s %6.0f MB/s of input      read, split, encode, "
                "write /dev/null%s\n",
        f.passSeconds, MBps(f.inputBytes, f.passSeconds), f.passExact ? "" : "  WRONG OUTPUT SIZE");
    // The tool is compared with passSeconds, not encodeSeconds, because that pass also starts from
    // the file. A tool time of 5 s against a pass of 0.5 s prints 10.0x.
    if (f.toolSeconds)
        std::printf("  %-20s %7.3f s %6.0f MB/s of input      ours is %.1fx faster\n",
            f.tool.c_str(), *f.toolSeconds, MBps(f.inputBytes, *f.toolSeconds),
            *f.toolSeconds / f.passSeconds);
    else
        std::printf(
            "  %-20s not found or failed, skipped (xxd: scripts/install-deps; od: coreutils)\n",
            f.tool.c_str());
    std::printf("\n");
}

bool PrintTargets(const std::vector<RadixFigures>& all)
{
    bool allMet = true;
    std::printf(
        "targets: encoding <= %.0fx memcpy of its output, DecodeLines >= %.0f MB/s of code text,\n"
        "our pass the given times faster than the standard tool\n",
        EncodeToMemcpyLimit, DecodeMBps);
    std::printf("         EncodeLines/memcpy  EncodeLine/memcpy  DecodeLines      vs tool\n");
    for (const RadixFigures& f : all) {
        // Lower is better for these two: 0.30 s of encoding against 0.12 s of memcpy gives 2.50x,
        // which meets the limit of 3.
        const double fresh = f.encodeSeconds / f.freshMemcpySeconds;
        const double warm = f.warmEncodeSeconds / f.warmMemcpySeconds;
        const double decode = MBps(f.codeBytes, f.decodeSeconds);
        const bool freshMet = fresh <= EncodeToMemcpyLimit;
        const bool warmMet = warm <= EncodeToMemcpyLimit;
        const bool decodeMet = decode >= DecodeMBps;
        std::printf("  %s    %5.2fx %-6s        %5.2fx %-6s      %5.0f MB/s %-6s", Name(f.radix),
            fresh, Verdict(freshMet), warm, Verdict(warmMet), decode, Verdict(decodeMet));
        bool toolMet = true;
        if (f.toolSeconds) {
            const double speedup = *f.toolSeconds / f.passSeconds;
            toolMet = speedup >= f.toolTarget;
            std::printf("  %5.1fx (>= %.0fx) %s   %s\n", speedup, f.toolTarget, Verdict(toolMet),
                f.tool.c_str());
        } else {
            std::printf("  skipped            %s\n", f.tool.c_str());
        }
        // A broken round trip or wrong output size fails the whole result though this table has no
        // column for either. The row is already printed by now, so one miss doesn't hide later
        // radixes.
        allMet =
            allMet && freshMet && warmMet && decodeMet && toolMet && f.roundTrip && f.passExact;
    }
    return allMet;
}
