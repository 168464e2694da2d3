// SPDX-License-Identifier: MIT
// A find through the real window over a large file: how long F3 takes to
// go through the whole text (a word it lacks) and to find a word at its
// end, and how long the window goes without answering meanwhile, as the
// longest wait of a timer that fires whenever the event loop runs. grep -c
// of the same word in the same file, run as often and alternated, beside.
//
//   bench_find_window [MB [runs]]        (default: 1000 3)

#include "bench/timing.h"
#include "files/commands.h"
#include "services/errorreport.h"
#include "window/Unit1.h"
#include "window/find.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Lines of Latin and Cyrillic words, about 80 bytes each, ended by LF, and
// `last` at the very end; the same every run.
void MakeFile(const QString& path, long long bytes, const std::string& last)
{
    std::mt19937 random(866);
    const std::string letters = "etaoinsr\xEE\xE5\xE0\xE8\xED\xF2\xF1\xF0\xE2\xEB";
    std::string text;
    text.reserve(std::size_t(bytes) + 128);
    while (text.size() < std::size_t(bytes)) {
        for (int n = 0; n < 80; ++n)
            text += (random() % 7 == 0) ? ' ' : letters[random() % letters.size()];
        text += '\n';
    }
    text += last;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

struct Run {
    double seconds = 0;
    double longestWait = 0;  // without the event loop running, in seconds
};

Run FindThroughTheWindow(TForm1& form, const QString& word)
{
    FindDialog& dialog = *form.FindDialog1;
    dialog.what->setPlainText(word);
    form.Memo1->setSelection(0, 0);
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e9);
        sinceTick.restart();
    });
    QEventLoop loop;
    QObject::connect(&dialog, &FindDialog::findEnded, &loop, &QEventLoop::quit);
    const Clock::time_point start = Clock::now();
    sinceTick.start();
    ticks.start();
    form.N12->trigger();
    if (dialog.isSearching())
        loop.exec();
    const double seconds = SecondsSince(start);
    longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e9);
    return {seconds, longest};
}

double GrepCount(const char* word, const QByteArray& file)
{
    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(127);
        setenv("LC_ALL", "C", 1);
        execlp("grep", "grep", "-c", "-e", word, file.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    rusage usage {};
    bool timedOut = false;
    WaitBounded(pid, 300, usage, timedOut);
    return timedOut ? -1 : SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    int appArgc = 1;
    char name[] = "bench_find_window";
    char* appArgv[] = {name, nullptr};
    Application app(appArgc, appArgv);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    const char* last = "Needle42";
    MakeFile(path, megabytes * 1000 * 1000, last);
    const QByteArray file = QFile::encodeName(path);

    TForm1 form;
    form.show();
    QCoreApplication::processEvents();
    files::OpenPath(form.document(), path);
    if (form.windowTitle() != path) {
        std::printf("the file did not open\n");
        return 1;
    }
    std::printf("find through the window in %.2f GB, %d runs each, alternated; medians\n",
        double(form.Memo1->textBuffer().size()) / 1e9, runs);
    GrepCount(last, file);  // the file into the page cache
    int status = 0;
    for (const char* word : {"Needle43", last}) {
        std::vector<double> seconds, waits, grep;
        for (int r = 0; r < runs; ++r) {
            const Run run = FindThroughTheWindow(form, QString::fromLatin1(word));
            seconds.push_back(run.seconds);
            waits.push_back(run.longestWait);
            grep.push_back(GrepCount(word, file));
        }
        const bool found = form.Memo1->hasSelection();
        if (found != (std::strcmp(word, last) == 0))
            status = 1;
        const double ours = Median(seconds);
        const double theirs = Median(grep);
        std::printf("  %s (%s): F3 %.3f s (%.1f GB/s), longest wait of the event loop %.1f ms;"
                    " grep -c %.3f s; ours/grep %.2f\n",
            word, found ? "found at the end" : "not in the text", ours,
            double(form.Memo1->textBuffer().size()) / ours / 1e9, Median(waits) * 1000, theirs,
            ours / theirs);
    }
    return status;
}
