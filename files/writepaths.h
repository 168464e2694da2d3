// SPDX-License-Identifier: MIT
#pragma once
// The two ways WriteFile writes a file (see writefile.h).

#include "files/descriptor.h"
#include "files/savetarget.h"
#include "files/writefile.h"

namespace files {

enum class WriteOutcome { Written, Failed, NeedsInPlace };

// Writes a temporary file beside the target and renames it over the target.
// `old` is the target open for writing when it exists (else -1), with its
// `status`. NeedsInPlace when no temporary file can be made there, or it
// cannot be given what the old file has; nothing has changed then.
WriteOutcome ReplaceFile(
    const SaveContent& content, const SaveTarget& target, int old, const struct stat& status);

// Writes over the old file itself, open for writing on `file`.
bool WriteInPlace(const SaveContent& content, Descriptor& file, const struct stat& status);

// Writes `content` to `fd`; false on any failed write.
bool WriteContent(const SaveContent& content, int fd, qint64* written = nullptr);

}  // namespace files
