// SPDX-License-Identifier: MIT
#pragma once
// Runs part of a test in a child process: with the rights of an ordinary user
// when the tests run as root, so that file permissions really apply, and
// under a file-size limit when one is asked for. The child is this test
// program started afresh with `arguments` (a forked copy of a running Qt
// program cannot paint: its worker threads are gone): "--child" and what its
// child's side reads, or a test function's name to run that case again.

#include <QStringList>

#include <sys/types.h>

// The user and group a root test process drops to (nobody).
inline constexpr uid_t ChildUser = 65534;
inline constexpr gid_t ChildGroup = 65534;

// What the child runs under.
struct ChildLimits {
    // Largest file size the child may write, in bytes; 0 for no limit.
    long long maxFileSize = 0;
    // The child is killed after this long, whatever it is doing: a command
    // that waits on a FIFO or a dialog nobody answers cannot hang the test.
    unsigned seconds = 60;
    // Changes to the environment it inherits: "NAME=value" sets NAME, a
    // NAME alone removes it.
    QStringList environment;
};

// Starts the child and returns its exit status (0 meaning all was as
// expected), or -1 when it died or hung. What the child prints to stderr
// explains a non-zero status; these two mean it never ran the test.
int RunInChild(const QStringList& arguments, ChildLimits limits = {});
// The same in two steps: StartChild returns at once with the child's pid (or
// -1), and WaitChild waits for it and gives its status as RunInChild does.
pid_t StartChild(const QStringList& arguments, ChildLimits limits = {});
int WaitChild(pid_t pid);
inline constexpr int ChildCannotDropRoot = 120;
inline constexpr int ChildCannotStart = 122;

// The first argument of a child that runs a child's side (see testmain.h).
inline constexpr char ChildFlag[] = "--child";

// A copy of the file at `path` that the child's user may read and run, for a
// program or library a child starts by its name: the tree may lie where that
// user cannot reach, as in root's home folder. `path` itself when this
// process is not root. The copy lasts as long as this process.
QString ReachableByChildUser(const QString& path);

// Makes `path` belong to the child's user when this process is root, and
// gives it the permission bits `mode`.
void HandToChild(const QString& path, int mode);
