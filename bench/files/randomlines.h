// SPDX-License-Identifier: MIT
#pragma once
// The input of the file benchmarks: lines of 60 to 100 random bytes, never a
// line break among them, each ended by CR LF; the same for the same seed.

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

inline void MakeRandomLines(const QString& path, long long bytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(60, 100), byte(0, 253);
    std::string text;
    text.reserve(std::size_t(bytes) + 128);
    while (text.size() < std::size_t(bytes)) {
        for (int n = length(random); n > 0; --n) {
            const int b = byte(random);
            text += char(b >= '\n' ? (b + 1 >= '\r' ? b + 2 : b + 1) : b);
        }
        text += "\r\n";
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}
