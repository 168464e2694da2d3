// SPDX-License-Identifier: MIT
#pragma once
// The two ways WriteFile writes a file (see writefile.h).

#include "disk/descriptor.h"
#include "disk/savetarget.h"
#include "disk/writefile.h"

namespace disk {

enum class WriteOutcome { Written, Unsynced, Failed, NeedsInPlace };

// Writes a temporary file beside the target and renames it over the target,
// once `path` is seen to lead there still. `old` is the target open for
// writing when it exists (else -1), with its `status`. NeedsInPlace when no
// temporary file can be made there, or it cannot be given what the old file
// has; nothing has changed then. Unsynced when the rename is done but the
// folder could not be synced.
WriteOutcome ReplaceFile(const SaveContent& content, const QByteArray& path,
    const SaveTarget& target, int old, const struct stat& status);

// Writes over the old file itself, open for writing on `file`.
SaveResult WriteInPlace(const SaveContent& content, const QByteArray& path,
    const SaveTarget& target, Descriptor& file, const MayRiskOldText& mayRisk,
    const BeforeOverwrite& beforeOverwrite);

// Removes what killed saves of `name` left in the folder: temporary files
// of ours that no live save holds.
void RemoveLeftovers(const SaveTarget& target);

// The file a save makes beside the target `name`: its name tells what it is
// and whose, and is short enough for a folder whatever the target's name.
enum class SideFile { Temporary, Backup };
// A new file of that kind in the folder, open for reading and writing with
// `mode`;
// `name` is set to its name. Not open, with errno, when it cannot be made.
Descriptor MakeSideFile(const SaveTarget& target, SideFile kind, mode_t mode, QByteArray& name);

// Syncs the folder so that a rename or a new name in it is on disk; true as
// well where the user may not read the folder, which then cannot be synced.
bool SyncFolder(const SaveTarget& target);

// Writes `content` to `fd`; false on any failed write.
bool WriteContent(const SaveContent& content, int fd, qint64* written = nullptr);

}  // namespace disk
