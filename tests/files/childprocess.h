#pragma once
// Runs part of a test in a forked child process: with the rights of an
// ordinary user when the tests run as root, so that file permissions really
// apply, and under a file-size limit when one is asked for. The child starts
// as a copy of this process, window and all.

#include <QString>

#include <functional>
#include <sys/types.h>

// The user and group a root test process drops to (nobody).
inline constexpr uid_t ChildUser = 65534;
inline constexpr gid_t ChildGroup = 65534;

struct ChildLimits {
    // Largest file size the child may write, in bytes; 0 for no limit.
    long long maxFileSize = 0;
};

// Runs `work` in the child and returns its result (0 meaning all was as
// expected), or -1 when the child died or hung. What the child prints to
// stderr explains a non-zero result.
int RunInChild(const std::function<int()>& work, ChildLimits limits = {});

// Makes `path` belong to the child's user when this process is root, and
// gives it the permission bits `mode`.
void HandToChild(const QString& path, int mode);
