/*
 * Forks the test process, runs a function in the copy and turns the way the copy ended into one
 * int. The child sets its alarm, gives up root and takes its file-size limit before it starts the
 * work. If either of the last two steps fails, it exits with 120 or 121, which reaches the caller
 * like a result of the work.
 */
#include "childprocess.h"

#include <QFile>

#include <cstdio>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child that hangs in a dialog nobody answers must not hang the test.
constexpr unsigned ChildSeconds = 30;

void DropRoot()
{
    if (geteuid() != 0)
        return;
    // The groups go first, because after setuid() the process has no right to change them.
    if (setgroups(0, nullptr) != 0 || setgid(ChildGroup) != 0 || setuid(ChildUser) != 0) {
        std::perror("dropping root");
        _exit(120);
    }
}

void Limit(const ChildLimits& limits)
{
    if (limits.maxFileSize <= 0)
        return;
    // Past the limit write() fails with EFBIG instead of the signal killing us.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(limits.maxFileSize), rlim_t(limits.maxFileSize)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::perror("setrlimit");
        _exit(121);
    }
}

}  // namespace

int RunInChild(const std::function<int()>& work, ChildLimits limits)
{
    // Text still buffered here would be copied by fork() and printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        alarm(ChildSeconds);
        DropRoot();
        Limit(limits);
        const int result = work();
        std::fflush(nullptr);
        // Skips the exit handlers and static destructors copied from the parent. Only the low 8
        // bits get through, so a result of 256 would arrive as 0.
        _exit(result);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "child ended by signal %d\n", WTERMSIG(status));
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void HandToChild(const QString& path, int mode)
{
    const QByteArray native = QFile::encodeName(path);
    // A failure here or in chmod() is only printed, and the caller is not told.
    if (geteuid() == 0 && chown(native.constData(), ChildUser, ChildGroup) != 0)
        std::perror("chown");
    if (chmod(native.constData(), mode_t(mode)) != 0)
        std::perror("chmod");
}
