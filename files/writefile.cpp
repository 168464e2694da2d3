// SPDX-License-Identifier: MIT
#include "files/writefile.h"

#include "files/savetarget.h"
#include "files/writedevice.h"
#include "files/writepaths.h"
#include "platform/busycursor.h"
#include "platform/fileerror.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace files {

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

bool WriteFile(const QByteArray& path, const SaveContent& content)
{
    BusyCursor busy;
    const std::optional<SaveTarget> target = ResolveSaveTarget(path);
    if (!target)
        return false;
    if (!target->exists)
        return ReplaceFile(content, *target, -1, target->status) == WriteOutcome::Written;

    // Opening the old file for writing is the test that the user may write
    // it, and changes nothing in it. Without blocking, and not through a
    // link, should the name have been given to something else meanwhile.
    Descriptor old(::open(
        target->path().constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat status { };
    if (!old.isOpen() || ::fstat(old.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_dev != target->status.st_dev || status.st_ino != target->status.st_ino)
        return false;
    // A new file in its place would leave the other hard links with the old text.
    if (status.st_nlink == 1) {
        const WriteOutcome outcome = ReplaceFile(content, *target, old.get(), status);
        if (outcome != WriteOutcome::NeedsInPlace)
            return outcome == WriteOutcome::Written;
    }
    return WriteInPlace(content, old, status);
}

}  // namespace files
