// SPDX-License-Identifier: MIT
// Which size of write call saves the codes fastest: the output pane of a
// window that has opened a large file, written through WriteFile to a real
// file in calls of each size in turn, rounds interleaved so that every size
// meets the same state of the page cache. The figures are ratios against
// the 4 MiB calls the writer once made.
//
//   bench_asciiwrite [MB [folder]]   (default: 100 MB of input, a temporary folder)

#include "bench/timing.h"
#include "disk/asciiformat.h"
#include "disk/writefile.h"
#include "files/commands.h"
#include "randomlines.h"
#include "services/errorreport.h"
#include "window/Unit1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double CpuSeconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

struct Run {
    double wall = 0;
    double user = 0;
    double system = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int mb = argc > 1 ? std::atoi(argv[1]) : 100;
    Application app(argc, argv);
    QTemporaryDir temporary(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/bench-XXXXXX"
                                     : QDir::tempPath() + "/bench_asciiwrite-XXXXXX");
    const QString input = temporary.filePath("input.bin");
    const QString output = temporary.filePath("codes.ASCII");
    MakeRandomLines(input, (long long)mb * 1000 * 1000, 7);

    TForm1 form;
    form.show();
    QCoreApplication::processEvents();
    files::OpenPath(form.document(), input);
    if (form.windowTitle() != input) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(input));
        return 1;
    }
    const LineSource& lines = form.Memo2->shownLines();

    const std::vector<std::size_t> sizes = {std::size_t(64) << 10, std::size_t(256) << 10,
        std::size_t(512) << 10, std::size_t(1) << 20, std::size_t(2) << 20, std::size_t(4) << 20,
        std::size_t(8) << 20, std::size_t(16) << 20};
    constexpr int Rounds = 9;
    std::vector<std::vector<Run>> runs(sizes.size());
    for (int round = 0; round < Rounds; ++round) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            rusage before {}, after {};
            getrusage(RUSAGE_SELF, &before);
            const Clock::time_point start = Clock::now();
            const bool written = bool(disk::WriteFile(QFile::encodeName(output),
                [&](QIODevice& device) { disk::SaveToFile(lines, device, sizes[i]); }));
            Run run;
            run.wall = SecondsSince(start);
            getrusage(RUSAGE_SELF, &after);
            if (!written) {
                std::fprintf(stderr, "the save failed\n");
                return 1;
            }
            run.user = CpuSeconds(after.ru_utime) - CpuSeconds(before.ru_utime);
            run.system = CpuSeconds(after.ru_stime) - CpuSeconds(before.ru_stime);
            runs[i].push_back(run);
            QFile::remove(output);
        }
    }
    // The median run of each size, by wall time.
    std::vector<Run> median;
    for (std::vector<Run>& r : runs) {
        std::sort(r.begin(), r.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
        median.push_back(r[r.size() / 2]);
    }
    const std::size_t reference =
        std::size_t(std::find(sizes.begin(), sizes.end(), std::size_t(4) << 20) - sizes.begin());
    std::printf("%d MB of input, %.0f MB of Dec codes, median of %d rounds, written to %s\n", mb,
        double(mb) * 4.1, Rounds, qPrintable(temporary.path()));
    std::printf("%10s %9s %9s %9s %12s\n", "call", "wall s", "user s", "system s", "x 4 MiB");
    for (std::size_t i = 0; i < sizes.size(); ++i)
        std::printf("%7zu KiB %9.3f %9.3f %9.3f %12.2f\n", sizes[i] >> 10, median[i].wall,
            median[i].user, median[i].system, median[i].wall / median[reference].wall);
    return 0;
}
