// SPDX-License-Identifier: MIT
// The UTF-8 check's share of an Open: files opened through the real window
// (TForm1::OpenFile, as a drop or the command line opens them, which runs the
// check), each into a fresh window, beside the check alone run on what the
// input pane then holds, as often, medians compared.
//
//   bench_utf8open [MB ...]   (default 100 1000)
//
// Files: Russian UTF-8 text in lines of about 80 bytes, which the check reads
// to its end (the dearest case), and ASCII text, which it reads to its end
// too. Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "bench/timing.h"
#include "services/errorreport.h"
#include "window/Unit1.h"
#include "window/utf8bar.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 3;

bool WriteText(const QString& path, long long size, const std::vector<std::string>& words)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937 random(7);
    std::string chunk;
    long long written = 0;
    std::size_t lineStart = 0;
    while (written < size) {
        chunk.clear();
        lineStart = 0;
        while (chunk.size() < (std::size_t(1) << 20)) {
            chunk += words[random() % words.size()];
            if (chunk.size() - lineStart >= 80) {
                chunk += '\n';
                lineStart = chunk.size();
            } else {
                chunk += ' ';
            }
        }
        const long long n = std::min<long long>(size - written, (long long)chunk.size());
        // Not a character cut off at the end.
        for (long long i = n; i > 0 && (unsigned char)chunk[std::size_t(i - 1)] >= 0x80; --i)
            chunk[std::size_t(i - 1)] = ' ';
        if (file.write(chunk.data(), n) != n)
            return false;
        written += n;
    }
    return true;
}

void Measure(const char* name, const QString& path, double mb)
{
    std::vector<double> open, check;
    bool offered = false;
    for (int run = 0; run < Runs; ++run) {
        auto form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->show();
        QCoreApplication::processEvents();
        open.push_back(Seconds([&] { form->OpenFile(QFile::encodeName(path)); }));
        offered = form->utf8Bar()->isVisibleTo(form.get());
        check.push_back(Seconds([&] { HoldsUtf8Text(form->inputText()); }));
        Form1 = nullptr;
    }
    const double o = Median(open);
    const double c = Median(check);
    std::printf("%-34s %6.0f MB  Open %7.3f s  check %6.3f s (%5.2f GB/s) = %4.1f%% of the "
                "Open  bar %s\n",
        name, mb, o, c, mb / 1e3 / c, 100 * c / o, offered ? "shown" : "not shown");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        sizes = {100, 1000};
    int fakeArgc = 1;
    Application application(fakeArgc, argv);
    QTemporaryDir dir;
    const std::vector<std::string> russian {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
        "\xD0\xBC\xD0\xB8\xD1\x80", "\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82",
        "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB", "\xD0\xB8", "\xD0\xB2", "\xE2\x80\x94",
        "\xC2\xAB\xD0\xB1\xD1\x83\xD0\xBA\xD0\xB2\xD1\x8B\xC2\xBB", "2026"};
    const std::vector<std::string> ascii {
        "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "12345"};
    std::printf("bench_utf8open: medians of %d Opens, each into a fresh window\n", Runs);
    for (const long long mb : sizes) {
        if (mb <= 0)
            continue;
        const long long size = mb * 1000 * 1000;
        const QString utf8Path = dir.filePath(QStringLiteral("russian.txt"));
        const QString asciiPath = dir.filePath(QStringLiteral("ascii.txt"));
        if (!WriteText(utf8Path, size, russian) || !WriteText(asciiPath, size, ascii)) {
            std::fprintf(stderr, "cannot write the files in %s\n", qPrintable(dir.path()));
            return 1;
        }
        Measure("Russian UTF-8 text, 80-byte lines", utf8Path, double(mb));
        Measure("ASCII text, 80-byte lines", asciiPath, double(mb));
        QFile::remove(utf8Path);
        QFile::remove(asciiPath);
    }
    return 0;
}
