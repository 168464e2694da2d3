// SPDX-License-Identifier: MIT
#include "input.h"

#include <cstdio>
#include <random>

// Draws the text from a seeded generator, sums its bytes without line breaks and saves it with an
// LF after each line, so the file exceeds TotalSize by one byte per line.
std::vector<std::string> MakeLines(std::size_t totalBytes, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> lines;
    std::size_t total = 0;
    while (total < totalBytes) {
        // Lengths run from 64 to 96; the last line stays whole, so up to 95 bytes can be added
        // beyond totalBytes.
        std::string line(64 + random() % 33, '\0');
        for (char& c : line) {
            unsigned byte;
            do
                byte = random() & 0xFF;
            while (byte == '\n' || byte == '\r');
            c = char(byte);
        }
        total += line.size();
        lines.push_back(std::move(line));
    }
    return lines;
}

std::size_t TotalSize(const std::vector<std::string>& lines)
{
    std::size_t total = 0;
    for (const std::string& line : lines)
        total += line.size();
    return total;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = true;
    for (const std::string& line : lines)
        ok = ok && std::fwrite(line.data(), 1, line.size(), file) == line.size()
            && std::fputc('\n', file) != EOF;
    // fclose comes first so that the file is closed even after a failed write.
    return std::fclose(file) == 0 && ok;
}
