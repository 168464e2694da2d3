// SPDX-License-Identifier: MIT
#include "childprocess.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <map>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives up root for good in the child, between fork and exec. The extra groups go first, then the
// group, then the user, because after setuid the process no longer has the right to change the
// other two. A process that is not root keeps the rights it has.
void DropRoot()
{
    if (geteuid() != 0)
        return;
    if (setgroups(0, nullptr) != 0 || setgid(ChildGroup) != 0 || setuid(ChildUser) != 0) {
        std::perror("dropping root");
        _exit(ChildCannotDropRoot);
    }
}

// Both the limit and the ignored signal outlast execv, so they hold for the program started
// afterwards.
void Limit(const ChildLimits& limits)
{
    if (limits.maxFileSize <= 0)
        return;
    // Past the limit write() fails with EFBIG instead of the signal killing us.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit {rlim_t(limits.maxFileSize), rlim_t(limits.maxFileSize)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::perror("setrlimit");
        _exit(121);
    }
}

void SetEnvironment(const QStringList& changes)
{
    for (const QString& change : changes) {
        // Only the first '=' splits: "A=b=c" gives the name "A" and the value "b=c", and "A=" sets
        // an empty value.
        const qsizetype equals = change.indexOf(u'=');
        if (equals < 0)
            ::unsetenv(QFile::encodeName(change).constData());
        else
            ::setenv(QFile::encodeName(change.left(equals)).constData(),
                QFile::encodeName(change.mid(equals + 1)).constData(), 1);
    }
}

}  // namespace

pid_t StartChild(const QStringList& arguments, ChildLimits limits)
{
    std::vector<QByteArray> encoded {QFile::encodeName("/proc/self/exe")};
    for (const QString& argument : arguments)
        encoded.push_back(argument.toUtf8());
    std::vector<char*> argv;
    // These pointers lead into encoded, which must stay alive and unchanged until execv.
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Writes out what the parent has buffered, so that its earlier output comes before the
    // child's.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The alarm survives execv. Its SIGALRM ends the child, which WaitChild then reports as -1;
    // zero seconds would set no alarm.
    alarm(limits.seconds);
    SetEnvironment(limits.environment);
    DropRoot();
    Limit(limits);
    execv("/proc/self/exe", argv.data());
    std::perror("execv");
    // _exit, unlike exit, runs none of the exit handlers copied from the parent.
    _exit(ChildCannotStart);
}

int WaitChild(pid_t pid)
{
    // waitpid takes -1 to mean any child, so a failed fork must stop here.
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "child ended by signal %d\n", WTERMSIG(status));
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunInChild(const QStringList& arguments, ChildLimits limits)
{
    return WaitChild(StartChild(arguments, limits));
}

void HandToChild(const QString& path, int mode)
{
    const QByteArray native = QFile::encodeName(path);
    if (geteuid() == 0 && chown(native.constData(), ChildUser, ChildGroup) != 0)
        std::perror("chown");
    // Comes after chown, which can clear the set-user-ID and set-group-ID bits.
    if (chmod(native.constData(), mode_t(mode)) != 0)
        std::perror("chmod");
}

QString ReachableByChildUser(const QString& path)
{
    if (geteuid() != 0)
        return path;
    static QTemporaryDir* folder = nullptr;
    static std::map<QString, QString> copies;
    if (const auto found = copies.find(path); found != copies.end())
        return found->second;
    if (!folder) {
        folder = new QTemporaryDir();
        // QTemporaryDir makes a folder only its owner can enter; others need read and execute
        // rights to reach the copies.
        QFile::setPermissions(folder->path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    const QString copy = folder->filePath(QFileInfo(path).fileName());
    // QFile::copy does not overwrite an existing file.
    QFile::remove(copy);
    // A failed copy is not remembered, so the next call for this path tries again.
    if (!QFile::copy(path, copy))
        return path;
    QFile::setPermissions(copy,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
    copies.emplace(path, copy);
    return copy;
}
