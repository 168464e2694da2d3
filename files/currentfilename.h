#pragma once

#include <QString>

// The path the file command under way is about to use: set first by each
// command, then used for its probe, its messages, the title and the pane's
// own file operation. Held whole, however long. Empty at start.
extern QString CurrentFileName;
