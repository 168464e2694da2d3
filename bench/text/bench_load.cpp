// SPDX-License-Identifier: MIT
// The load of Open alone: a file read into the text's own storage on several
// threads (the floor: the kernel giving fresh pages and copying the page
// cache into them), then its breaks counted and its lines indexed; with the
// peak memory and the CPU time of all threads. Each file is made, read once
// to be in the page cache, then loaded in a child of its own, five times,
// medians.
//
//   bench_load [MB]   (default 100; the sizes of 1 GB files are MB * 10)

#include "disk/parallelread.h"
#include "text/textbuffer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Figures {
    double read = 0, index = 0, cpu = 0;
    long peakMb = 0;
    long long usage = 0;
    bool ok = false;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

Figures Load(const char* path)
{
    Figures f;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st { };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return f;
    const auto start = std::chrono::steady_clock::now();
    const TextBuffer text =
        TextBuffer::fromFile(std::size_t(st.st_size), [&](char* d, std::size_t n) {
            const auto a = std::chrono::steady_clock::now();
            const std::int64_t got = ReadInParallel(fd, d, n);
            f.read = Seconds(a);
            return std::size_t(std::max<std::int64_t>(got, 0));
        });
    f.index = Seconds(start) - f.read;
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    f.cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    f.peakMb = u.ru_maxrss / 1024;
    f.usage = (long long)text.lineStartsUsage().bytes;
    f.ok = text.size() == st.st_size;
    ::close(fd);
    return f;
}

Figures InChild(const char* path)
{
    int fds[2];
    Figures f;
    if (pipe(fds) != 0)
        return f;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Figures got = Load(path);
        _exit(write(fds[1], &got, sizeof got) == ssize_t(sizeof got) ? 0 : 1);
    }
    close(fds[1]);
    if (read(fds[0], &f, sizeof f) != ssize_t(sizeof f))
        f.ok = false;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return f;
}

bool Make(const std::string& path, const std::string& kind, long long bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const std::string line =
        "The quick brown fox jumps over the lazy dog 0123456789 abcdefghijklmnopqrstuv\n";
    std::string block(std::size_t(1) << 20, kind == "breaks" ? '\n' : 'a');
    if (kind == "text")
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = line[i % line.size()];
    for (long long done = 0; done < bytes; done += (long long)block.size())
        std::fwrite(block.data(), 1,
            std::size_t(std::min<long long>(bytes - done, (long long)block.size())), out);
    return std::fclose(out) == 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const long long mb = argc > 1 ? std::atoll(argv[1]) : 100;
    char folder[] = "/tmp/bench_load_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::printf("%-8s %6s %8s %8s %8s %8s %12s\n", "kind", "MB", "read s", "index s", "peak MB",
        "CPU s", "index bytes");
    int status = 0;
    for (const auto& [kind, size] : {std::pair<std::string, long long>("breaks", mb),
             std::pair<std::string, long long>("text", mb * 10),
             std::pair<std::string, long long>("line", mb * 10)}) {
        const std::string path = std::string(folder) + "/" + kind;
        if (!Make(path, kind, size * 1000000)) {
            status = 1;
            continue;
        }
        Load(path.c_str());  // into the page cache
        std::vector<double> read, index, cpu, peak;
        long long usage = 0;
        for (int run = 0; run < 5; ++run) {
            const Figures f = InChild(path.c_str());
            if (!f.ok) {
                status = 1;
                break;
            }
            read.push_back(f.read);
            index.push_back(f.index);
            cpu.push_back(f.cpu);
            peak.push_back(double(f.peakMb));
            usage = f.usage;
        }
        if (!read.empty())
            std::printf("%-8s %6lld %8.3f %8.3f %8.0f %8.2f %12lld\n", kind.c_str(), size,
                Median(read), Median(index), Median(peak), Median(cpu), usage);
        std::remove(path.c_str());
    }
    rmdir(folder);
    return status;
}
