// SPDX-License-Identifier: MIT
// The UTF-8 check and the turn into Windows-1251, at memory speed: each
// beside a plain memchr (a search for a byte that is not there) and a memcpy
// of the same bytes, run as often in the same run, medians compared.
//
//   bench_utf8 [MB]   (default 1000)
//
// Inputs of MB megabytes each: ASCII text in lines of 80 bytes; Russian
// UTF-8 text in lines of about 80 bytes (two bytes a letter, now and then a
// dash or quotes of three); and, for the check alone, Windows-1251 Russian
// text and random bytes, where it stops at once. The check is timed over the
// bytes whole, and fed in pieces of 256 KiB copied out first, as the
// window gives it the input pane's text.

#include "bench/timing.h"
#include "text/utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 5;

// What the compiler may not drop.
volatile std::size_t sink;

// Lines of about 80 bytes of words from `words`, each line ended by LF.
std::string MakeText(std::size_t size, const std::vector<std::string>& words, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::string text;
    text.reserve(size + 128);
    std::size_t lineStart = 0;
    while (text.size() < size) {
        text += words[pick(random)];
        if (text.size() - lineStart >= 80) {
            text += '\n';
            lineStart = text.size();
        } else {
            text += ' ';
        }
    }
    text.resize(size);
    // Not a character cut off at the end.
    for (std::size_t i = text.size(); i > 0 && (unsigned char)text[i - 1] >= 0x80; --i)
        text[i - 1] = ' ';
    return text;
}

std::vector<std::string> AsciiWords()
{
    return {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "then", "runs",
        "away,", "12345", "charcodes", "Windows-1251", "text."};
}

std::vector<std::string> RussianWords()
{
    return {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",  // привет
        "\xD0\xBC\xD0\xB8\xD1\x80",  // мир
        "\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82",  // текст
        "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB",  // файл
        "\xD0\xB8",  // и
        "\xD0\xB2",  // в
        "\xD0\xBA\xD0\xBE\xD0\xB4\xD1\x8B,",  // коды,
        "\xD0\xA1\xD1\x82\xD1\x80\xD0\xBE\xD1\x87\xD0\xBA\xD0\xB0",  // Строчка
        "\xE2\x80\x94",  // —
        "\xC2\xAB\xD0\xB1\xD1\x83\xD0\xBA\xD0\xB2\xD1\x8B\xC2\xBB",  // «буквы»
        "2026", "UTF-8"};
}

// The same words in Windows-1251.
std::vector<std::string> Windows1251Words()
{
    return {"\xEF\xF0\xE8\xE2\xE5\xF2", "\xEC\xE8\xF0", "\xF2\xE5\xEA\xF1\xF2", "\xF4\xE0\xE9\xEB",
        "\xE8", "\xE2", "\xEA\xEE\xE4\xFB,", "\xD1\xF2\xF0\xEE\xF7\xEA\xE0", "\x97",
        "\xAB\xE1\xF3\xEA\xE2\xFB\xBB", "2026", "UTF-8"};
}

const char* KindName(utf8::Kind kind)
{
    switch (kind) {
    case utf8::Kind::NotText:
        return "not text";
    case utf8::Kind::Ascii:
        return "ASCII";
    case utf8::Kind::MultiByte:
        return "UTF-8 text";
    }
    return "";
}

// The check fed in pieces of 256 KiB, each copied out first.
utf8::Kind CheckInPieces(const std::string& bytes, std::string& piece)
{
    constexpr std::size_t pieceSize = std::size_t(1) << 18;
    utf8::TextCheck check;
    for (std::size_t pos = 0; pos < bytes.size() && check.stillText(); pos += pieceSize) {
        const std::size_t n = std::min(pieceSize, bytes.size() - pos);
        piece.resize(n);
        std::memcpy(piece.data(), bytes.data() + pos, n);
        check.add(piece);
    }
    return check.kind();
}

struct Figures {
    double check = 0;
    double pieces = 0;
    double memchrPass = 0;
    double memcpyPass = 0;
    double convert = 0;
};

void Measure(const char* name, const std::string& bytes, bool convert)
{
    const double mb = double(bytes.size()) / 1e6;
    // The copy's target is written once first, so no run pays for its pages.
    std::string target(bytes.size(), '\0');
    std::string piece;
    utf8::ByteTable table;
    table.fill(-1);
    for (int b = 0; b < 0x80; ++b)
        table[std::size_t(b)] = std::int16_t(b);
    for (int c = 0x410; c < 0x450; ++c)
        table[std::size_t(c)] = std::int16_t(0xC0 + (c - 0x410));
    std::vector<double> check, pieces, chr, cpy, conv;
    utf8::Kind kind = utf8::Kind::NotText;
    std::size_t missing = 0;
    for (int run = 0; run < Runs; ++run) {
        check.push_back(Seconds([&] { kind = utf8::Classify(bytes); }));
        pieces.push_back(Seconds([&] { sink = std::size_t(CheckInPieces(bytes, piece)); }));
        chr.push_back(Seconds([&] {
            sink = std::size_t(std::memchr(bytes.data(), '\x01', bytes.size()) != nullptr);
        }));
        cpy.push_back(Seconds([&] {
            std::memcpy(target.data(), bytes.data(), bytes.size());
            sink = std::size_t(target[target.size() / 2]);
        }));
        if (convert)
            conv.push_back(Seconds([&] { missing = utf8::ToSingleByte(bytes, table, target); }));
    }
    Figures f {Median(check), Median(pieces), Median(chr), Median(cpy), convert ? Median(conv) : 0};
    if (kind == utf8::Kind::NotText) {
        // The check stops at the first byte that is no text.
        std::printf("%-34s %-10s decided after %.1f us (in pieces %.1f us), where memcpy of the "
                    "whole takes %.0f ms\n",
            name, KindName(kind), f.check * 1e6, f.pieces * 1e6, f.memcpyPass * 1e3);
        return;
    }
    std::printf("%-34s %-10s %7.2f GB/s  %5.2fx memchr  %5.2fx memcpy   in pieces %5.2f GB/s  "
                "%5.2fx memcpy\n",
        name, KindName(kind), mb / 1e3 / f.check, f.check / f.memchrPass, f.check / f.memcpyPass,
        mb / 1e3 / f.pieces, f.pieces / f.memcpyPass);
    if (convert)
        std::printf("%-34s %-10s %7.2f GB/s                  %5.2fx memcpy   (%zu characters "
                    "became \"?\")\n",
            "  turned into Windows-1251", "", mb / 1e3 / f.convert, f.convert / f.memcpyPass,
            missing);
    std::printf("%-34s memchr %.2f GB/s, memcpy %.2f GB/s\n", "  reference",
        mb / 1e3 / f.memchrPass, mb / 1e3 / f.memcpyPass);
}

}  // namespace

int main(int argc, char** argv)
{
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 1000;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_utf8 [MB]\n");
        return 2;
    }
    const std::size_t size = std::size_t(megabytes) * 1000 * 1000;
    std::printf("bench_utf8: %lld MB each, medians of %d runs\n", megabytes, Runs);
    {
        const std::string ascii = MakeText(size, AsciiWords(), 1);
        Measure("ASCII text, 80-byte lines", ascii, true);
    }
    {
        const std::string russian = MakeText(size, RussianWords(), 2);
        Measure("Russian UTF-8 text, 80-byte lines", russian, true);
    }
    {
        const std::string windows = MakeText(size, Windows1251Words(), 3);
        Measure("Russian Windows-1251 text", windows, false);
    }
    {
        std::string random(size, '\0');
        std::mt19937_64 generator(4);
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            const std::uint64_t w = generator();
            std::memcpy(random.data() + i, &w, 8);
        }
        Measure("random bytes", random, false);
    }
    return 0;
}
