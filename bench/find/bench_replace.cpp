// SPDX-License-Identifier: MIT
// How fast "Заменить все" replaces every match in a large text, beside
// sed 's/X/Y/g' of a file of the same bytes, in the same run: runs
// alternated, medians compared.
//
//   bench_replace [MB [runs]]        (default: 1000 5)
//
// The text is held as the input pane holds it, in a TextBuffer whose gap is
// moved to the middle. Each of our runs is what the replace dialog does: a
// count of the matches when the replacement changes the length, then the new
// text written in one pass into a store of its own, its lines indexed, ready
// to take the old one's place. sed (LC_ALL=C, bytes) reads its file from the
// page cache and writes to /dev/null, so it is spared the writing of a file;
// it is started by posix_spawn, which does not copy this process's pages.
// The first run of each case compares our text with sed's output, written to
// a file for it. A memcpy of the text tells what memory gives.

#include "bench/timing.h"
#include "text/search.h"
#include "text/textbuffer.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Words of Cyrillic letters, the common ones more often, a capital now and
// then, about 80 bytes a line; the same every run (as the find benchmark).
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
        // A Latin word now and then, for the rare matches.
        if ((random() % 4096) == 0)
            text += " Needle42";
        if (text.size() - lineStart > 80) {
            text += '\n';
            lineStart = text.size();
        } else {
            text += ' ';
        }
    }
    return text;
}

struct Case {
    const char* name;
    std::string from;
    std::string to;
};

// What the dialog does for "Заменить все" over the whole text.
TextBuffer ReplaceOurs(const TextBuffer& buffer, const Case& c, std::int64_t& matches)
{
    const search::Halves halves = search::HalvesOf(buffer);
    const search::Pattern pattern(c.from);
    std::int64_t size = buffer.size();
    if (c.from.size() != c.to.size())
        size =
            search::CountReplacements(halves, pattern, 0, buffer.size(), std::int64_t(c.to.size()))
                .size;
    return TextBuffer::fromFile(std::size_t(size), [&](char* dest, std::size_t) {
        matches = search::WriteReplaced(halves, pattern, 0, buffer.size(), c.to, size, dest);
        return std::size_t(size);
    });
}

// Wall time of LC_ALL=C sed 's/FROM/TO/g' FILE, its output into `output`
// (/dev/null when null); -1 when it failed.
double RunSed(const Case& c, const QByteArray& file, const char* output)
{
    const std::string script = "s/" + c.from + "/" + c.to + "/g";
    std::vector<std::string> args {"sed", script, file.toStdString()};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, output ? output : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "sed", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return SecondsSince(start);
}

long PeakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::int64_t bytes = megabytes * 1000 * 1000;
    setenv("LC_ALL", "C", 1);

    std::string text = MakeText(bytes);
    const std::size_t middle = text.size() / 2;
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
    const QByteArray sedOut = QFile::encodeName(dir.filePath(QStringLiteral("sed.txt")));
    TextBuffer buffer = TextBuffer::fromFileBytes(std::move(text));
    buffer.replace(std::int64_t(middle), 0, "x");
    buffer.replace(std::int64_t(middle), 1, "");

    // "о" is the commonest letter (about one byte in eleven), "ст" a common
    // pair, "Needle42" one word in some 300 000 bytes.
    const std::vector<Case> cases {
        {"a rare word, shorter", "Needle42", "Pin"},
        {"a rare word, longer", "Needle42", "Needle42-and-more"},
        {"the commonest letter, same length", "\xEE", "o"},
        {"a common pair, longer", "\xF1\xF2", "\xF1\xF2\xF2"},
    };

    std::printf("replace all in %.2f GB (gap in the middle), %d runs each, alternated; medians\n",
        double(buffer.size()) / 1e9, runs);
    RunSed(cases[0], file, nullptr);  // the file into the page cache
    int status = 0;
    const long peakBefore = PeakKb();
    for (const Case& c : cases) {
        std::vector<double> ours, sed;
        std::int64_t matches = 0;
        for (int r = 0; r < runs; ++r) {
            std::optional<TextBuffer> fresh;
            ours.push_back(Seconds([&] { fresh.emplace(ReplaceOurs(buffer, c, matches)); }));
            if (r == 0) {
                // Checked once against sed's own output.
                if (RunSed(c, file, sedOut.constData()) < 0) {
                    std::printf("  sed failed\n");
                    return 1;
                }
                // Read in pieces, so that sed's text takes no room of its own.
                QFile out(QString::fromLocal8Bit(sedOut));
                bool same = out.open(QIODevice::ReadOnly) && out.size() == fresh->size();
                std::string ours;
                for (std::int64_t at = 0; same && at < fresh->size(); at += 1 << 20) {
                    const QByteArray theirs = out.read(1 << 20);
                    fresh->read(at, 1 << 20, ours);
                    same = std::string_view(theirs.constData(), std::size_t(theirs.size())) == ours;
                }
                if (!same) {
                    std::printf("  %s: OUR TEXT DIFFERS FROM SED'S\n", c.name);
                    status = 1;
                }
                out.close();
                QFile::remove(QString::fromLocal8Bit(sedOut));
            }
            fresh.reset();
            sed.push_back(RunSed(c, file, nullptr));
        }
        const double mine = Median(ours);
        const double theirs = Median(sed);
        std::printf("  %-36s ours %.3f s (%.2f GB/s, %lld replaced); sed %.3f s; ours/sed %.3f\n",
            c.name, mine, double(buffer.size()) / mine / 1e9, (long long)matches, theirs,
            mine / theirs);
    }
    const long peakReplacing = PeakKb();
    {
        std::vector<double> copy;
        std::string target(std::size_t(buffer.size()), '\0');
        for (int r = 0; r < runs; ++r)
            copy.push_back(Seconds([&] {
                search::CopyOut(search::HalvesOf(buffer), 0, buffer.size(), target.data());
            }));
        const double memory = Median(copy);
        std::printf("  %-36s %.3f s (%.1f GB/s)\n", "memcpy of the text (pages in place)", memory,
            double(buffer.size()) / memory / 1e9);
    }
    std::printf("  peak memory: %.2f GB with the text alone, %.2f GB at most while replacing"
                " (the text %.2f GB)\n",
        double(peakBefore) / 1e6, double(peakReplacing) / 1e6, double(buffer.size()) / 1e9);
    return status;
}
