// SPDX-License-Identifier: MIT
// How long Open takes to show the codes of a large file, how fast Save writes
// codes in each radix, and how much memory a run peaks at; beside xxd on the
// same file in the same run.
//
//   bench_files [MB ...]        (default: 10 100)
//
// Each size runs in a child process of its own, so that its peak memory is
// its own.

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
#include <QIODevice>
#include <QRadioButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

long PeakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Takes and drops whatever is written: what a save costs without the file.
class NullDevice : public QIODevice {
protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override { return length; }
};

struct Figures {
    double openSeconds = 0;
    long openPeakMb = 0;
    double saveSeconds[3] = {};
    double savedMb[3] = {};
    double producedSeconds[3] = {};
    long peakMb = 0;
    bool ok = false;
};

// In the child: opens the file in a fresh window in immediate mode, then
// writes the output pane in each radix.
Figures Measure(const QString& path, const QString& folder)
{
    int argc = 1;
    char name[] = "bench_files";
    char* argv[] = {name, nullptr};
    Application app(argc, argv);
    TForm1 form;
    form.show();
    QCoreApplication::processEvents();

    Figures figures;
    Clock::time_point start = Clock::now();
    files::OpenPath(form.document(), path);
    form.Memo2->viewport()->repaint();
    figures.openSeconds = SecondsSince(start);
    figures.openPeakMb = PeakMegabytes();
    if (form.windowTitle() != path)
        return figures;

    QRadioButton* buttons[] = {form.RadioButton1, form.RadioButton2, form.RadioButton3};
    for (int radix = 0; radix < 3; ++radix) {
        buttons[radix]->click();
        NullDevice null;
        null.open(QIODevice::WriteOnly);
        start = Clock::now();
        disk::SaveToFile(form.Memo2->shownLines(), null);
        figures.producedSeconds[radix] = SecondsSince(start);
        const QString out = folder + QStringLiteral("/codes%1.ASCII").arg(radix);
        start = Clock::now();
        if (!disk::WriteFile(QFile::encodeName(out),
                [&](QIODevice& d) { disk::SaveToFile(form.Memo2->shownLines(), d); }))
            return figures;
        figures.saveSeconds[radix] = SecondsSince(start);
        figures.savedMb[radix] = double(QFileInfo(out).size()) / 1e6;
        QFile::remove(out);
    }
    figures.peakMb = PeakMegabytes();
    figures.ok = true;
    return figures;
}

bool RunChild(const QString& path, const QString& folder, Figures& figures)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(600);
        const Figures measured = Measure(path, folder);
        const ssize_t written = write(fds[1], &measured, sizeof measured);
        _exit(written == ssize_t(sizeof measured) ? 0 : 1);
    }
    close(fds[1]);
    const ssize_t got = read(fds[0], &figures, sizeof figures);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == ssize_t(sizeof figures) && WIFEXITED(status) && WEXITSTATUS(status) == 0
        && figures.ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10, 100};

    QTemporaryDir dir;
    const char* radixNames[] = {"Dec", "Hex", "Bin"};
    int status = 0;
    for (int mb : sizes) {
        const QString path = dir.filePath(QStringLiteral("input%1.bin").arg(mb));
        MakeRandomLines(path, (long long)mb * 1000 * 1000, 20240101);
        const double xxd = RunTool("xxd", "-p", QFile::encodeName(path)).seconds;
        const double xxdMb = 2.0 * mb;  // xxd -p writes two digits a byte
        Figures figures;
        if (!RunChild(path, dir.path(), figures)) {
            std::printf("%d MB: the run failed\n", mb);
            status = 1;
            continue;
        }
        std::printf("%d MB file; xxd -p to /dev/null: %.3f s (%.0f MB of hex per s)\n", mb, xxd,
            xxdMb / xxd);
        std::printf("  open until the codes show: %.3f s = %.1f x xxd; peak memory %ld MB\n",
            figures.openSeconds, figures.openSeconds / xxd, figures.openPeakMb);
        for (int radix = 0; radix < 3; ++radix) {
            const double rate = figures.savedMb[radix] / figures.saveSeconds[radix];
            std::printf("  save %s: %.0f MB of codes in %.3f s = %.0f MB/s = %.2f x xxd's rate"
                        " (the pane's lines alone, to no file: %.3f s)\n",
                radixNames[radix], figures.savedMb[radix], figures.saveSeconds[radix], rate,
                rate / (xxdMb / xxd), figures.producedSeconds[radix]);
            // The disk's own speed: as many bytes, synced, by dd.
            const std::string out = QFile::encodeName(dir.filePath("dd.out")).toStdString();
            const double dd = RunToNull(
                {"dd", "if=/dev/zero", "of=" + out, "bs=1M",
                    "count=" + std::to_string(long(figures.savedMb[radix] / 1.048576) + 1),
                    "conv=fsync", "status=none"})
                                  .seconds;
            QFile::remove(QString::fromStdString(out));
            if (dd > 0)
                std::printf("    dd of as many bytes with fsync: %.3f s; save / dd = %.2f\n", dd,
                    figures.saveSeconds[radix] / dd);
        }
        std::printf("  peak memory of the whole run: %ld MB\n", figures.peakMb);
    }
    return status;
}
