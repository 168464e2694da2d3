// SPDX-License-Identifier: MIT
// Open, keystroke, idle and memory on the real window, for the files a user
// may open: text in 80-byte lines, one line without a break (zeros, and
// random bytes without CR and LF) and nothing but line breaks, each of 10 MB
// and 100 MB. Beside every Open, `xxd -p` and `cat` of the same file to
// /dev/null, run as many times as the Open, medians compared.
//
//   bench_open [KIND ...] [MB ...]   (default: every kind, 10 and 100)
//
// KIND is text, zeros, random or breaks.
//
// Each run of a file is a child process of its own, so its peak memory is
// its own; a child that takes longer than the time limit is ended and shown
// as such, so the whole run is bounded. Runs offscreen unless QT_QPA_PLATFORM
// says otherwise.

#include "bench/timing.h"
#include "files/commands.h"
#include "services/errorreport.h"
#include "window/Unit1.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int Runs = 3;  // Opens of each file, each in a fresh child
constexpr int ChildSeconds = 25;  // a child still running then is ended
constexpr int Keystrokes = 41;
constexpr double KeystrokeBudget = 8;  // seconds of keystrokes at most per run
constexpr double IdleSeconds = 3;
constexpr rlim_t AddressLimit = rlim_t(8) << 30;

enum class Kind { Text, Zeros, Random, Breaks };

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return "text, 80-byte lines";
    case Kind::Zeros:
        return "one line of zeros";
    case Kind::Random:
        return "one line, random bytes";
    case Kind::Breaks:
        return "only line breaks";
    }
    return "";
}

// The same bytes every run. Text is Latin and Cyrillic letters, digits and
// spaces; random bytes are any but CR and LF; line breaks are CR LF.
bool MakeFile(Kind kind, long long bytes, const QString& path)
{
    std::string data;
    data.reserve(std::size_t(bytes) + 80);
    std::mt19937 random(1251);
    switch (kind) {
    case Kind::Text: {
        std::uniform_int_distribution<int> pick(0, 3), latin('a', 'z'), cyrillic(0xC0, 0xFF),
            digit('0', '9');
        while (data.size() < std::size_t(bytes)) {
            for (int i = 0; i < 78; ++i) {
                const int k = pick(random);
                data += k == 0 ? ' '
                               : char(k == 1    ? latin(random)
                                       : k == 2 ? cyrillic(random)
                                                : digit(random));
            }
            data += "\r\n";
        }
        break;
    }
    case Kind::Zeros:
        data.assign(std::size_t(bytes), '\0');
        break;
    case Kind::Random: {
        std::uniform_int_distribution<int> byte(0, 253);
        for (long long i = 0; i < bytes; ++i) {
            const int b = byte(random);
            data += char(b >= '\n' ? (b + 1 >= '\r' ? b + 2 : b + 1) : b);
        }
        break;
    }
    case Kind::Breaks:
        for (long long i = 0; i + 1 < bytes; i += 2)
            data += "\r\n";
        break;
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(data.data(), qint64(data.size())) == qint64(data.size());
}

struct Figures {
    double openSeconds = 0;  // OpenPath and the first paint of both panes
    double paintSeconds = 0;  // the first paint alone
    double keystrokeMs = 0;  // median
    double keystrokeWorstMs = 0;
    int keystrokes = 0;
    double idleCpu = 0;  // share of one core while idle
    long peakKb = 0;
    int lines = 0;
    bool ok = false;
};

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void PaintBoth(TForm1& form)
{
    form.Memo1->viewport()->repaint();
    form.Memo2->viewport()->repaint();
}

// In the child: the real window opens the file through the file command.
Figures Measure(const QString& path)
{
    int argc = 1;
    char name[] = "bench_open";
    char* argv[] = {name, nullptr};
    Application app(argc, argv);
    TForm1 form;
    Form1 = &form;
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form))
        return {};
    form.Memo1->setFocus();
    QCoreApplication::processEvents();

    Figures figures;
    const Clock::time_point start = Clock::now();
    files::OpenPath(form.document(), path);
    const Clock::time_point opened = Clock::now();
    PaintBoth(form);
    figures.openSeconds = SecondsSince(start);
    figures.paintSeconds = SecondsSince(opened);
    if (form.windowTitle() != path)
        return figures;
    figures.lines = form.Memo1->lines().count();

    // Idle, with the caret in the input pane.
    form.Memo1->setFocus();
    QCoreApplication::processEvents();
    const double cpu = CpuSeconds();
    QEventLoop idle;
    QTimer::singleShot(int(IdleSeconds * 1000), &idle, &QEventLoop::quit);
    idle.exec();
    figures.idleCpu = (CpuSeconds() - cpu) / IdleSeconds;

    // Keystrokes at the end of the last line, both panes scrolled there; a
    // letter and its deletion in turn, so the text keeps its size.
    QTest::keyClick(form.Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form.Memo2, Qt::Key_End, Qt::ControlModifier);
    PaintBoth(form);
    std::vector<double> ms;
    const Clock::time_point typing = Clock::now();
    for (int i = 0; i < Keystrokes && SecondsSince(typing) < KeystrokeBudget; ++i) {
        const Clock::time_point key = Clock::now();
        QTest::keyClick(form.Memo1, i % 2 == 0 ? Qt::Key_A : Qt::Key_Backspace);
        PaintBoth(form);
        ms.push_back(SecondsSince(key) * 1000);
    }
    figures.keystrokes = int(ms.size());
    figures.keystrokeMs = Median(ms);
    figures.keystrokeWorstMs = ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end());

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    figures.peakKb = usage.ru_maxrss;
    figures.ok = true;
    Form1 = nullptr;
    return figures;
}

// Waits for `pid` until `deadline` seconds have passed, then ends it.
// Returns whether it exited with status 0; `usage` gets its resources.
enum class Outcome { Done, Failed, TimedOut };

Outcome RunChild(const QString& path, Figures& figures)
{
    int fds[2];
    if (pipe(fds) != 0)
        return Outcome::Failed;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const rlimit limit {AddressLimit, AddressLimit};
        setrlimit(RLIMIT_AS, &limit);
        alarm(ChildSeconds + 5);
        const Figures measured = Measure(path);
        const ssize_t written = write(fds[1], &measured, sizeof measured);
        _exit(written == ssize_t(sizeof measured) ? 0 : 1);
    }
    close(fds[1]);
    rusage usage {};
    bool timedOut = false;
    const bool exited = WaitBounded(pid, ChildSeconds, usage, timedOut);
    const ssize_t got = read(fds[0], &figures, sizeof figures);
    close(fds[0]);
    if (timedOut)
        return Outcome::TimedOut;
    return exited && got == ssize_t(sizeof figures) && figures.ok ? Outcome::Done : Outcome::Failed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::pair<const char*, Kind> names[] = {{"text", Kind::Text}, {"zeros", Kind::Zeros},
        {"random", Kind::Random}, {"breaks", Kind::Breaks}};
    std::vector<long long> sizes;
    std::vector<Kind> kinds;
    for (int i = 1; i < argc; ++i) {
        const auto named = std::find_if(std::begin(names), std::end(names),
            [&](const auto& n) { return std::strcmp(n.first, argv[i]) == 0; });
        if (named != std::end(names)) {
            kinds.push_back(named->second);
        } else if (std::atoll(argv[i]) > 0) {
            sizes.push_back(std::atoll(argv[i]));
        } else {
            std::fprintf(stderr, "usage: bench_open [text|zeros|random|breaks ...] [MB ...]\n");
            return 2;
        }
    }
    if (sizes.empty())
        sizes = {10, 100};
    if (kinds.empty())
        kinds = {Kind::Text, Kind::Zeros, Kind::Random, Kind::Breaks};

    QTemporaryDir dir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    std::printf(
        "Open = files::OpenPath and the first paint of both panes; keystroke = a letter or\n"
        "Backspace at the end of the last line until both panes have repainted; idle = CPU\n"
        "share of one core for %.0f s after Open, caret in the input pane; peak = ru_maxrss,\n"
        "budget = 1.5 x file + 16 bytes a line. Medians of %d Opens, each in a fresh process,\n"
        "beside as many runs of xxd -p and cat to /dev/null. A run over %d s is ended.\n\n",
        IdleSeconds, Runs, ChildSeconds);
    std::printf("%-24s %5s %9s | %8s %7s %7s %7s %7s | %9s %9s | %6s | %7s %6s %7s\n", "file", "MB",
        "lines", "open s", "paint s", "xxd s", "/xxd", "/cat", "key ms", "worst", "idle", "peak MB",
        "/budget", "xxd MB");
    for (long long mb : sizes) {
        for (Kind kind : kinds) {
            const long long bytes = mb * 1000 * 1000;
            const QString path = dir.filePath(QStringLiteral("input.txt"));
            if (!MakeFile(kind, bytes, path)) {
                std::printf("cannot write %s\n", qPrintable(path));
                return 1;
            }
            std::vector<double> open, paint, key, worst, idle, peak;
            int lines = 0;
            Outcome outcome = Outcome::Done;
            for (int run = 0; run < Runs && outcome == Outcome::Done; ++run) {
                Figures f;
                outcome = RunChild(path, f);
                if (outcome != Outcome::Done)
                    break;
                open.push_back(f.openSeconds);
                paint.push_back(f.paintSeconds);
                key.push_back(f.keystrokeMs);
                worst.push_back(f.keystrokeWorstMs);
                idle.push_back(f.idleCpu);
                peak.push_back(double(f.peakKb));
                lines = f.lines;
            }
            // The references run as often as the Open did, at least once.
            const int times = std::max<int>(1, int(open.size()));
            std::vector<double> xxd, cat, xxdPeak;
            for (int i = 0; i < times; ++i) {
                const ToolRun x = RunTool("xxd", "-p", QFile::encodeName(path));
                const ToolRun c = RunTool("cat", nullptr, QFile::encodeName(path));
                xxd.push_back(x.seconds);
                xxdPeak.push_back(double(x.peakKb));
                cat.push_back(c.seconds);
            }
            const double xxdS = Median(xxd), catS = Median(cat);
            if (open.empty()) {
                std::printf("%-24s %5lld %9s | %8s %7s %7.3f %7s %7s | %s\n", KindName(kind), mb,
                    "-", outcome == Outcome::TimedOut ? "> limit" : "failed", "-", xxdS, "-", "-",
                    outcome == Outcome::TimedOut ? "ended after the time limit" : "the run failed");
            } else {
                const double openS = Median(open);
                const double peakMb = Median(peak) / 1024;
                const double budgetMb = (1.5 * double(bytes) + 16.0 * lines) / (1 << 20);
                std::printf("%-24s %5lld %9d | %8.3f %7.3f %7.3f %7.2f %7.2f | %9.2f %9.2f | "
                            "%5.1f%% | %7.0f %6.2f %7.1f\n",
                    KindName(kind), mb, lines, openS, Median(paint), xxdS, openS / xxdS,
                    openS / catS, Median(key), Median(worst), 100 * Median(idle), peakMb,
                    peakMb / budgetMb, Median(xxdPeak) / 1024);
            }
            std::fflush(stdout);
            QFile::remove(path);
        }
    }
    return 0;
}
