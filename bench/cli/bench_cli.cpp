// SPDX-License-Identifier: MIT
// The command-line converter on large files, beside the standard tools that
// do the same work, run as often and alternated with ours in the same run:
// `--encode=hex` and `xxd -p`, `--encode=bin` and `xxd -b`, `--encode=dec`
// and `od -An -tu1 -v`, `--decode=hex` and `xxd -r -p`; every byte a code,
// `--encode=hex --raw` and `xxd -p`, `--decode=hex --raw` and `xxd -r -p`
// on our codes and on xxd's packed ones; and cat writing as many bytes as
// ours wrote, the floor of any filter. Every output goes into a
// pipe that this program reads and throws away, as a filter's output would.
//
//   bench_cli [MB ...] [--runs=N] [--null]      (default: 100, 3 runs)
//
// --null sends every output to /dev/null instead, where writing costs
// nothing: what is left is the conversion itself (cat then only reads).

#include "bench/timing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run {
    double seconds = -1;
    long peakKb = 0;
    long long bytes = 0;  // written to the pipe
};

bool ToNull = false;

// Runs `argv` with its standard output a pipe read here to the end, or
// /dev/null.
Run RunPiped(const std::vector<std::string>& argv, double deadline = 600)
{
    int ends[2];
    if (ToNull) {
        ends[0] = ::open("/dev/null", O_RDONLY);
        ends[1] = ::open("/dev/null", O_WRONLY);
    } else if (::pipe(ends) != 0) {
        return {};
    }
    // A larger pipe than the default 64 KiB, the same for every tool, so that
    // the pipe itself is less of what is measured.
    ::fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);
    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    ::close(ends[1]);
    Run run;
    std::vector<char> buffer(std::size_t(1) << 20);
    for (; !ToNull;) {
        const ssize_t got = ::read(ends[0], buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        run.bytes += got;
    }
    ::close(ends[0]);
    rusage usage {};
    bool timedOut = false;
    if (pid < 0 || !WaitBounded(pid, deadline, usage, timedOut))
        return {};
    run.seconds = SecondsSince(start);
    run.peakKb = usage.ru_maxrss;
    return run;
}

// How many bytes `argv` writes.
long long OutputSize(const std::vector<std::string>& argv)
{
    const bool toNull = ToNull;
    ToNull = false;
    const Run run = RunPiped(argv);
    ToNull = toNull;
    return run.seconds < 0 ? -1 : run.bytes;
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            return false;
        done += std::size_t(put);
    }
    return true;
}

// The three kinds of file, `bytes` long, the same every run.
enum class Kind { Lines, OneLine, Breaks };
const char* KindName(Kind kind)
{
    return kind == Kind::Lines  ? "text, 80-byte lines"
        : kind == Kind::OneLine ? "one line"
                                : "only line breaks";
}

bool MakeFile(const std::string& path, Kind kind, long long bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    std::mt19937 random(20240101);
    std::string block(std::size_t(1) << 20, '\n');
    bool ok = true;
    for (long long left = bytes; ok && left > 0;) {
        if (kind != Kind::Breaks) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                char byte = char(random());
                if (byte == '\n' || byte == '\r')
                    byte = ' ';
                block[i] = kind == Kind::Lines && i % 80 == 79 ? '\n' : byte;
            }
        }
        const long long size = std::min<long long>(left, (long long)block.size());
        ok = WriteAll(fd, block.substr(0, std::size_t(size)));
        left -= size;
    }
    return ::close(fd) == 0 && ok;
}

// A file of `bytes` zero bytes with no blocks behind it, for cat to read.
std::string SparseFile(const std::string& folder, long long bytes)
{
    const std::string path = folder + "/sparse-" + std::to_string(bytes);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0 || ::ftruncate(fd, off_t(bytes)) != 0)
        std::fprintf(stderr, "cannot make %s\n", path.c_str());
    ::close(fd);
    return path;
}

struct Case {
    const char* what;
    std::vector<std::string> ours;
    std::vector<std::string> reference;
    double target;  // how many times faster than the reference ours should be
};

void Measure(
    const std::string& folder, const std::string& file, Kind kind, long long bytes, int runs)
{
    const std::string program = CHARCODES_PROGRAM;
    // The decoders read the same hex codes: ours as written, in lines and
    // every byte a code, and xxd's packed ones.
    const std::string codes = file + ".hex", raw = file + ".raw", packed = file + ".xxd";
    for (const std::string& command : {program + " --encode=hex -o " + codes + " " + file,
             program + " --encode=hex --raw -o " + raw + " " + file,
             "xxd -p " + file + " > " + packed}) {
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cannot run %s\n", command.c_str());
    }
    const std::vector<Case> cases {
        {"--encode=hex", {program, "--encode=hex", file}, {"xxd", "-p", file}, 8},
        {"--encode=bin", {program, "--encode=bin", file}, {"xxd", "-b", file}, 20},
        {"--encode=dec", {program, "--encode=dec", file}, {"od", "-An", "-tu1", "-v", file}, 50},
        {"--decode=hex", {program, "--decode=hex", codes}, {"xxd", "-r", "-p", codes}, 3},
        {"--encode=hex --raw", {program, "--encode=hex", "--raw", file}, {"xxd", "-p", file}, 8},
        {"--decode=hex --raw", {program, "--decode=hex", "--raw", raw}, {"xxd", "-r", "-p", raw},
            3},
        {"--decode=hex --raw, xxd -p's codes", {program, "--decode=hex", "--raw", packed},
            {"xxd", "-r", "-p", packed}, 3},
    };
    for (const Case& c : cases) {
        // One run of ours first, to learn how many bytes cat is to write.
        const long long written = OutputSize(c.ours);
        if (written < 0) {
            std::printf("| %s | %lld | %s | failed |\n", KindName(kind), bytes / 1000000, c.what);
            continue;
        }
        const std::string sparse = SparseFile(folder, written);
        const std::vector<std::string> cat {"cat", sparse};
        std::vector<double> ours, reference, floor;
        long peak = 0, referencePeak = 0;
        for (int i = 0; i < runs; ++i) {
            const Run a = RunPiped(c.ours);
            const Run b = RunPiped(c.reference);
            const Run f = RunPiped(cat);
            ours.push_back(a.seconds);
            reference.push_back(b.seconds);
            floor.push_back(f.seconds);
            peak = std::max(peak, a.peakKb);
            referencePeak = std::max(referencePeak, b.peakKb);
        }
        ::unlink(sparse.c_str());
        const double o = Median(ours), r = Median(reference), f = Median(floor);
        std::printf("| %s | %lld | %s | %.3f s | %.0f MB/s | %.1f MB | %s %.3f s, %.1f MB | "
                    "%.1fx (target %.0fx) | %.0f MB: %.3f s | %.2fx (target 3x) |\n",
            KindName(kind), bytes / 1000000, c.what, o, bytes / 1e6 / o, peak / 1024.0,
            c.reference[0].c_str(), r, referencePeak / 1024.0, r / o, c.target, written / 1e6, f,
            o / f);
        std::fflush(stdout);
    }
    for (const std::string& made : {codes, raw, packed})
        ::unlink(made.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<long long> sizes;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strcmp(argv[i], "--null") == 0)
            ToNull = true;
        else
            sizes.push_back(std::atoll(argv[i]) * 1000000);
    }
    if (sizes.empty())
        sizes.push_back(100000000);

    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_cli-XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("Medians of %d runs each, alternated; output %s.\n"
                "Peak memory is the child's largest resident set. cat reads a sparse file of "
                "as many bytes as ours wrote.\n\n",
        runs, ToNull ? "to /dev/null" : "into a pipe of 1 MiB read to the end");
    std::printf("| file | MB | ours | time | input | peak | reference | faster | cat, same "
                "bytes | / cat |\n|---|---|---|---|---|---|---|---|---|---|\n");
    bool ok = true;
    for (long long bytes : sizes) {
        for (Kind kind : {Kind::Lines, Kind::OneLine, Kind::Breaks}) {
            const std::string file = folder + "/input";
            if (!MakeFile(file, kind, bytes)) {
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
                ok = false;
                continue;
            }
            Measure(folder, file, kind, bytes, runs);
            ::unlink(file.c_str());
        }
    }
    ::rmdir(folder.c_str());
    return ok ? 0 : 1;
}
