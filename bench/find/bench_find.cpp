// SPDX-License-Identifier: MIT
// How fast the find of the find dialog goes through a large text, beside
// grep -c of the same pattern in a file of the same bytes, in the same run:
// runs alternated, medians compared, with case and without.
//
//   bench_find [MB [runs]]        (default: 1000 5)
//
// The text is held as the input pane holds it, in a TextBuffer whose gap
// is moved to the middle, and a match is put across it. Each of our runs
// counts the matches as repeated "Найти далее" would, from the start of the
// text until the find wraps, in the dialog's steps; grep counts the lines
// that hold one, which here is the same number. grep runs with LC_ALL=C,
// in which -i folds Latin letters alone, so the caseless rows look for a
// Latin word; the Cyrillic rows without case run ours alone. A memchr over
// the same memory tells how fast it gives its bytes. grep reads its file
// from the page cache, which a run before the others fills.

#include "bench/timing.h"
#include "codepage/cp1251.h"
#include "text/search.h"
#include "text/textbuffer.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t StepPlaces = std::int64_t(8) << 20;  // as the dialog steps

// Words of Cyrillic letters, the common ones more often, a capital now and
// then, about 80 bytes a line; the same every run.
std::string MakeText(std::int64_t bytes)
{
    const std::string common = "\xEE\xE5\xE0\xE8\xED\xF2\xF1\xF0\xE2\xEB\xEA\xEC\xE4\xEF\xF3";
    std::mt19937 random(1251);
    std::string text;
    text.reserve(std::size_t(bytes) + 256);
    std::size_t lineStart = 0;
    while (std::int64_t(text.size()) < bytes) {
        const int length = 2 + int(random() % 9);
        for (int i = 0; i < length; ++i) {
            const unsigned r = random();
            unsigned char c = (r & 3) ? (unsigned char)common[(r >> 2) % common.size()]
                                      : (unsigned char)(0xE0 + (r >> 2) % 32);
            if (i == 0 && (r >> 12) % 8 == 0)
                c = (unsigned char)(c - 32);
            text += char(c);
        }
        if (text.size() - lineStart > 80) {
            text += '\n';
            lineStart = text.size();
        } else {
            text += ' ';
        }
    }
    return text;
}

// Puts `words` into the text at `count` places spread over it, one a
// line, one of them across `middle`; the case of each as given.
void Plant(std::string& text, const std::vector<std::string>& words, std::size_t middle)
{
    const std::size_t count = words.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& word = words[i];
        std::size_t at = i == 0 ? middle - word.size() / 2 : text.size() / (count + 1) * (i + 1);
        if (i > 0 && at + word.size() > middle - 200 && at < middle + 200)
            at += 400;
        text.replace(at, word.size(), word);
    }
}

struct Case {
    const char* name;
    std::string pattern;
    bool caseless;
    bool withGrep;
};

// Counts the matches as repeated finds forward do, each from the end of the
// match before, until a find wraps or finds nothing.
std::int64_t CountOurs(const TextBuffer& buffer, const Case& c, const search::FoldTable& fold)
{
    const search::Halves halves = search::HalvesOf(buffer);
    std::int64_t origin = 0;
    std::int64_t count = 0;
    for (;;) {
        search::Find find(search::Pattern(c.pattern, c.caseless ? &fold : nullptr),
            search::Direction::Forward, origin, buffer.size());
        search::Find::State state;
        while ((state = find.step(halves, StepPlaces)) == search::Find::State::Running) { }
        if (state == search::Find::State::NotFound || find.wrapped())
            return count;
        ++count;
        origin = find.matchStart() + find.matchLength();
    }
}

// Wall time of grep -c [-i] pattern file; its count in `count`.
double RunGrep(const Case& c, const QByteArray& file, long long& count)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        setenv("LC_ALL", "C", 1);
        if (c.caseless)
            execlp("grep", "grep", "-c", "-i", "-e", c.pattern.c_str(), file.constData(),
                static_cast<char*>(nullptr));
        else
            execlp("grep", "grep", "-c", "-e", c.pattern.c_str(), file.constData(),
                static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    rusage usage {};
    bool timedOut = false;
    // grep -c exits with 1 when it counts nothing, which is no failure here.
    WaitBounded(pid, 300, usage, timedOut);
    const double seconds = timedOut ? -1 : SecondsSince(start);
    char out[64] = {};
    const ssize_t got = read(fds[0], out, sizeof out - 1);
    close(fds[0]);
    count = got > 0 ? std::atoll(out) : -1;
    return seconds;
}

// One memchr over each half for a byte the text lacks: how fast memory
// gives this text's bytes, the most a scan can do.
double MemoryPass(const TextBuffer& buffer)
{
    const search::Halves halves = search::HalvesOf(buffer);
    const Clock::time_point start = Clock::now();
    const void* a = std::memchr(halves.before.data(), 1, halves.before.size());
    const void* b = std::memchr(halves.after.data(), 1, halves.after.size());
    const double seconds = SecondsSince(start);
    return a || b ? -1 : seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::int64_t bytes = megabytes * 1000 * 1000;

    std::string text = MakeText(bytes);
    const std::size_t middle = text.size() / 2;
    // "Программа" and "Needle42", each ten times in several cases.
    const std::string cyrillic = "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0";
    const std::string cyrillicUpper = "\xCF\xD0\xCE\xC3\xD0\xC0\xCC\xCC\xC0";
    const std::string cyrillicLower = "\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0";
    std::vector<std::string> planted;
    for (int i = 0; i < 10; ++i)
        planted.push_back(i % 2 ? "NEEDLE42" : "Needle42");
    for (int i = 0; i < 10; ++i)
        planted.push_back(i % 3 == 0 ? cyrillic : i % 3 == 1 ? cyrillicUpper : cyrillicLower);
    Plant(text, planted, middle);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QByteArray file = QFile::encodeName(path);

    TextBuffer buffer = TextBuffer::fromFileBytes(std::move(text));
    // The gap in the middle, as after an edit there, the text as it was.
    buffer.replace(std::int64_t(middle), 0, "x");
    buffer.replace(std::int64_t(middle), 1, "");
    const search::FoldTable fold = cp1251::CaseFoldTable();

    const std::vector<Case> cases {
        {"Latin, case matters", "Needle42", false, true},
        {"Latin, any case (-i)", "needle42", true, true},
        {"Cyrillic, case matters", cyrillic, false, true},
        {"Cyrillic, any case (ours alone)", cyrillicLower, true, false},
        {"not in the text, case matters", "Needle43", false, true},
        {"not in the text, any case (-i)", "needle43", true, true},
    };

    std::printf("find in %.2f GB (gap in the middle), %d runs each, alternated; medians\n",
        double(buffer.size()) / 1e9, runs);
    long long warm = 0;
    RunGrep(cases[0], file, warm);  // the file into the page cache
    int status = 0;
    std::vector<double> memory;
    for (int r = 0; r < runs; ++r)
        memory.push_back(MemoryPass(buffer));
    const double memorySeconds = Median(memory);
    std::printf("  %-32s %.3f s (%.1f GB/s)\n", "memchr of an absent byte", memorySeconds,
        double(buffer.size()) / memorySeconds / 1e9);
    for (const Case& c : cases) {
        std::vector<double> ours, grep;
        std::int64_t ourCount = -1;
        long long grepCount = -1;
        for (int r = 0; r < runs; ++r) {
            const Clock::time_point start = Clock::now();
            ourCount = CountOurs(buffer, c, fold);
            ours.push_back(SecondsSince(start));
            if (c.withGrep)
                grep.push_back(RunGrep(c, file, grepCount));
        }
        const double mine = Median(ours);
        std::printf("  %-32s ours %.3f s (%.1f GB/s, %lld found)", c.name, mine,
            double(buffer.size()) / mine / 1e9, (long long)ourCount);
        if (c.withGrep) {
            const double theirs = Median(grep);
            std::printf("; grep -c%s %.3f s (%lld); ours/grep %.2f", c.caseless ? " -i" : "",
                theirs, grepCount, mine / theirs);
            if (grepCount != ourCount) {
                std::printf("  COUNTS DIFFER");
                status = 1;
            }
        }
        std::printf("\n");
    }
    return status;
}
