// SPDX-License-Identifier: MIT
#pragma once

#include "files/filename.h"

namespace files {

// The path the file command under way is about to use: set first by each
// command, then used for its probe, its messages, the title and the pane's
// own file operation. Held whole, however long. Empty at start.
extern FileName CurrentFileName;

}  // namespace files
