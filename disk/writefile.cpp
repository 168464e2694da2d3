// SPDX-License-Identifier: MIT
#include "disk/writefile.h"

#include "disk/savetarget.h"
#include "disk/writedevice.h"
#include "disk/writepaths.h"
#include "services/fileerror.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace disk {

namespace {

SaveResult FromOutcome(WriteOutcome outcome)
{
    SaveResult result;
    result.outcome = outcome == WriteOutcome::Written ? SaveOutcome::Saved
        : outcome == WriteOutcome::Unsynced           ? SaveOutcome::NotSynced
                                                      : SaveOutcome::Failed;
    return result;
}

}  // namespace

bool WriteContent(const SaveContent& content, int fd, qint64* written)
{
    DescriptorWriter device(fd);
    try {
        content(device);
    } catch (const FileError&) {
        return false;
    }
    if (written)
        *written = device.written();
    return !device.failed();
}

SaveResult WriteFile(const QByteArray& path, const SaveContent& content,
    const MayRiskOldText& mayRisk, const BeforeOverwrite& beforeOverwrite)
{
    const std::optional<SaveTarget> target = ResolveSaveTarget(path);
    if (!target)
        return {};
    RemoveLeftovers(*target);
    if (!target->exists)
        return FromOutcome(ReplaceFile(content, path, *target, -1, target->status));

    // Opening the old file for writing is the test that the user may write
    // it, and changes nothing in it. Without blocking, and not through a
    // link, should the name have been given to something else meanwhile.
    Descriptor old(::openat(target->folder.get(), target->name.constData(),
        O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat status { };
    if (!old.isOpen() || ::fstat(old.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_dev != target->status.st_dev || status.st_ino != target->status.st_ino)
        return {};
    // A new file in its place would leave the other hard links with the old text.
    if (status.st_nlink == 1) {
        const WriteOutcome outcome = ReplaceFile(content, path, *target, old.get(), status);
        if (outcome != WriteOutcome::NeedsInPlace)
            return FromOutcome(outcome);
    }
    return WriteInPlace(content, path, *target, old, mayRisk, beforeOverwrite);
}

}  // namespace disk
