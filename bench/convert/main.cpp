// SPDX-License-Identifier: MIT
// bench_convert [--mb N]: how fast the conversion library encodes and decodes,
// beside the standard tools doing the same job and memcpy as the limit.
// Every figure is measured in this run, on the same generated input.

#include "bench/timing.h"
#include "input.h"
#include "ourpass.h"
#include "report.h"
#include "tools.h"

#include "convert/convert.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned Seed = 1251;
constexpr int Runs = 3;  // for the passes over all lines into new memory
constexpr int ShortRuns = 7;  // for the short ones, which a busy machine disturbs most

struct Options {
    std::size_t megabytes = 64;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mb") == 0 && i + 1 < argc) {
            options.megabytes = std::strtoul(argv[++i], nullptr, 10);
            if (options.megabytes == 0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

volatile char gKeep;  // keeps the copies from being optimised away

// memcpy into a buffer already touched: the copy alone.
double WarmMemcpySeconds(std::size_t bytes)
{
    std::vector<char> from(bytes, 'x');
    std::vector<char> to(bytes, 0);
    const double seconds =
        BestSeconds(ShortRuns, [&] { std::memcpy(to.data(), from.data(), bytes); });
    gKeep = to[bytes / 2];
    return seconds;
}

// memcpy into newly allocated memory, page faults included, as EncodeLines'
// results are.
double FreshMemcpySeconds(std::size_t bytes)
{
    std::vector<char> from(bytes, 'x');
    double best = 1e300;
    for (int run = 0; run < Runs; ++run) {
        std::unique_ptr<char[]> to;
        best = std::min(best, Seconds([&] {
            to.reset(new char[bytes]);
            std::memcpy(to.get(), from.data(), bytes);
        }));
        gKeep = to[bytes / 2];
    }
    return best;
}

// EncodeLineTo writing every line into one buffer that is reused: the hot
// loop without the cost of new memory.
double WarmEncodeSeconds(const std::vector<std::string>& lines, convert::Radix radix)
{
    std::vector<char> out(convert::EncodeRoom(TotalSize(lines), radix));
    return BestSeconds(ShortRuns, [&] {
        char* dst = out.data();
        for (const std::string& line : lines)
            dst = convert::EncodeLineTo(line, radix, dst);
        gKeep = out[std::size_t(dst - out.data()) / 2];
    });
}

// Times `make` over fresh results: the previous result is freed outside the clock.
template<class Make>
double BestResultSeconds(std::vector<std::string>& result, Make&& make)
{
    double best = 1e300;
    for (int run = 0; run < Runs; ++run) {
        result = {};
        best = std::min(best, Seconds([&] { result = make(); }));
    }
    return best;
}

struct Comparison {
    convert::Radix radix;
    std::vector<std::string> tool;
    double target;
};

RadixFigures Measure(
    const Comparison& c, const std::vector<std::string>& lines, const std::string& file)
{
    RadixFigures f {};
    f.radix = c.radix;
    f.inputBytes = TotalSize(lines);
    std::vector<std::string> codes;
    f.encodeSeconds =
        BestResultSeconds(codes, [&] { return convert::EncodeLines(lines, c.radix); });
    f.codeBytes = TotalSize(codes);
    f.freshMemcpySeconds = FreshMemcpySeconds(f.codeBytes);
    f.warmEncodeSeconds = WarmEncodeSeconds(lines, c.radix);
    f.warmMemcpySeconds = WarmMemcpySeconds(f.codeBytes);
    std::vector<std::string> text;
    f.decodeSeconds = BestResultSeconds(text, [&] { return convert::DecodeLines(codes, c.radix); });
    f.roundTrip = text == lines;
    codes = {};
    text = {};
    long long written = 0;
    f.passSeconds = BestSeconds(ShortRuns, [&] { written = EncodeFileToNull(file, c.radix); });
    // Every line's codes and its LF.
    f.passExact = written == static_cast<long long>(f.codeBytes + lines.size());
    for (std::size_t i = 0; i < c.tool.size(); ++i)
        f.tool += (i ? " " : "") + c.tool[i];
    f.toolSeconds = TimeTool(c.tool, file);
    f.toolTarget = c.target;
    return f;
}

std::string TempFile()
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/bench_convert.XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--mb N]   (input size in MB, default 64)\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> lines = MakeLines(options.megabytes << 20, Seed);
    const std::string file = TempFile();
    if (file.empty() || !WriteLines(file, lines)) {
        std::fprintf(stderr, "cannot write the input file in the temporary folder\n");
        return 1;
    }
    PrintInput(TotalSize(lines), lines.size(), Seed);
    std::fflush(stdout);

    const Comparison comparisons[] = {
        {convert::Radix::Dec, {"od", "-An", "-tu1", "-v"}, 50},
        {convert::Radix::Hex, {"xxd", "-p"}, 8},
        {convert::Radix::Bin, {"xxd", "-b"}, 20},
    };
    std::vector<RadixFigures> all;
    for (const Comparison& c : comparisons) {
        all.push_back(Measure(c, lines, file));
        PrintRadix(all.back());
        std::fflush(stdout);
    }
    ::unlink(file.c_str());
    return PrintTargets(all) ? 0 : 1;
}
