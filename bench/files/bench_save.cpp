// SPDX-License-Identifier: MIT
// Save of the window's codes, Dec, Hex and Bin, beside `dd conv=fsync` of as
// many bytes to the same folder, in rounds: the file is opened once in a
// window, then every round saves each radix as the window's Save does (the
// long work, its progress counting every write, WriteFile) and runs its dd,
// the dd first in every second round so that neither always meets what the
// other left behind. Before each timed step the folder's file system is
// synced, so that the writeback of the step before does not land in it, and
// as much memory as it writes is freed (see `ready`).
//
//   bench_save [INPUT MB ROUNDS FOLDER [FIRST [over]]]
//
// Without arguments (as bench/run starts it): 100 MB, 5 rounds, in a
// temporary folder, and the medians at the end.
// Rounds are numbered from FIRST (1 unless given), so that a script that
// runs one round at a time, alternating two builds, still alternates the dd.
// With `over`, every step writes over a file of as many bytes made just
// before (the save's by an untimed save, so that its old text is in the page
// cache as after the last Save), as a second Save does; dd then truncates
// its old file, as it does.
// INPUT is made (MB of random lines) when it is not there. One line a step:
//   round R RADIX save S dd D copy C bytes N
// where copy is dd conv=fsync of the saved file's own bytes, read from the
// page cache, beside dd's zeros.

#include "bench/timing.h"
#include "disk/asciiformat.h"
#include "disk/progressdevice.h"
#include "disk/writedevice.h"
#include "disk/writefile.h"
#include "files/commands.h"
#include "randomlines.h"
#include "services/errorreport.h"
#include "services/longwork.h"
#include "window/Unit1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Syncs the file system that holds `folder`, so that a timed step starts with
// nothing of the last one still to be written back.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

double Dd(const std::vector<std::string>& command)
{
    return RunToNull(command).seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 1 && (argc < 5 || argc > 7)) {
        std::fprintf(stderr, "usage: bench_save [INPUT MB ROUNDS FOLDER [FIRST [over]]]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool alone = argc == 1;
    QTemporaryDir temporary(QDir::tempPath() + "/bench_save-XXXXXX");
    if (alone && !temporary.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString input = alone ? temporary.filePath("input") : QString::fromLocal8Bit(argv[1]);
    const long long mb = alone ? 100 : std::atoll(argv[2]);
    const int rounds = alone ? 5 : std::atoi(argv[3]);
    const std::string folder = alone ? temporary.path().toStdString() : std::string(argv[4]);
    const int first = argc > 5 ? std::atoi(argv[5]) : 1;
    const bool over = argc > 6 && std::string(argv[6]) == "over";
    if (!QFileInfo::exists(input))
        MakeRandomLines(input, mb * 1000 * 1000, 20240101);

    int one = 1;
    char name[] = "bench_save";
    char* args[] = {name, nullptr};
    Application app(one, args);
    TForm1 form;
    form.show();
    QCoreApplication::processEvents();
    files::OpenPath(form.document(), input);
    if (form.windowTitle() != input) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(input));
        return 1;
    }
    const LineSource& lines = form.Memo2->shownLines();
    const std::string out = folder + "/bench_save.ASCII";
    const std::string zeros = folder + "/bench_save.dd";
    const std::string copy = folder + "/bench_save.copy";

    QRadioButton* buttons[] = {form.RadioButton1, form.RadioButton2, form.RadioButton3};
    const char* radixNames[] = {"Dec", "Hex", "Bin"};
    // The saved size of each radix, for the dd that goes first.
    long long bytes[3] = {};
    for (int radix = 0; radix < 3; ++radix) {
        buttons[radix]->click();
        disk::ByteCounter counter;
        disk::SaveToFile(lines, counter);
        bytes[radix] = counter.counted();
    }

    std::vector<double> ratios[3];
    for (int round = first; round < first + rounds; ++round) {
        for (int radix = 0; radix < 3; ++radix) {
            buttons[radix]->click();
            QCoreApplication::processEvents();
            const std::vector<std::string> dd = {"dd", "if=/dev/zero", "of=" + zeros, "bs=1M",
                "count=" + std::to_string(bytes[radix]), "iflag=count_bytes", "conv=fsync",
                "status=none"};
            const auto writeCodes = [&](WorkProgress& progress, long long expected) {
                return bool(disk::WriteFile(
                    QFile::encodeName(QString::fromStdString(out)), [&](QIODevice& device) {
                        disk::ProgressDevice counted(device, progress, expected);
                        disk::SaveToFile(lines, counted);
                    }));
            };
            if (over) {
                WorkProgress untimed;
                const std::string size = "count=" + std::to_string(bytes[radix]);
                if (!writeCodes(untimed, bytes[radix])
                    || Dd({"dd", "if=/dev/zero", "of=" + zeros, "bs=1M", size, "iflag=count_bytes",
                           "status=none"})
                        < 0
                    || Dd({"dd", "if=/dev/zero", "of=" + copy, "bs=1M", size, "iflag=count_bytes",
                           "status=none"})
                        < 0) {
                    std::fprintf(stderr, "cannot make the old files\n");
                    return 1;
                }
            }
            // Each timed step starts as the last one left the system: the
            // memory it is to write into freed just before, by removing a
            // file as large (over an old file, the step frees the old one's
            // itself). Memory left free for long costs more to take on a
            // virtual machine that hands free memory back to its host, and
            // neither the save nor dd is to be the one that meets it.
            const std::string ballast = folder + "/bench_save.ballast";
            const auto ready = [&] {
                if (!over) {
                    Dd({"dd", "if=/dev/zero", "of=" + ballast, "bs=1M",
                        "count=" + std::to_string(bytes[radix]), "iflag=count_bytes",
                        "status=none"});
                    ::unlink(ballast.c_str());
                }
                SyncFolder(folder);
            };
            const auto save = [&] {
                ready();
                // From here on as the window's Save, its guess of the size
                // for the progress window too.
                const Clock::time_point start = Clock::now();
                disk::LeftBackups(QFile::encodeName(QString::fromStdString(out)));
                const long long expected = disk::ApproximateSavedSize(lines);
                lines.maxUnitCount();
                bool saved = false;
                RunLongWork(&form, {QStringLiteral("bench"), QStringLiteral("bench")},
                    [&](WorkProgress& progress) { saved = writeCodes(progress, expected); });
                const double seconds = SecondsSince(start);
                return saved ? seconds : -1.0;
            };
            const auto zero = [&] {
                ready();
                const double seconds = Dd(dd);
                if (!over)
                    ::unlink(zeros.c_str());
                return seconds;
            };
            double saveSeconds = 0, ddSeconds = 0;
            if (round % 2) {
                saveSeconds = save();
                ddSeconds = zero();
            } else {
                ddSeconds = zero();
                saveSeconds = save();
            }
            if (saveSeconds < 0) {
                std::fprintf(stderr, "the save failed\n");
                return 1;
            }
            // The same bytes as the save's: the remainder past whole MiB too.
            ready();
            const double copySeconds =
                Dd({"dd", "if=" + out, "of=" + copy, "bs=1M", "conv=fsync", "status=none"});
            const long long saved = QFileInfo(QString::fromStdString(out)).size();
            ::unlink(out.c_str());
            ::unlink(zeros.c_str());
            ::unlink(copy.c_str());
            std::printf("round %d %s save %.4f dd %.4f copy %.4f bytes %lld\n", round,
                radixNames[radix], saveSeconds, ddSeconds, copySeconds, saved);
            std::fflush(stdout);
            ratios[radix].push_back(saveSeconds / ddSeconds);
        }
    }
    SyncFolder(folder);
    if (alone)
        for (int radix = 0; radix < 3; ++radix)
            std::printf("%s: save / dd conv=fsync, median of %d rounds: %.2f\n", radixNames[radix],
                rounds, Median(ratios[radix]));
    return 0;
}
