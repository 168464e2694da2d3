#pragma once
// The file probe: tests that a file can be read or written before a pane does
// it. Neither probe changes a file.

#include <QString>

class QFile;

namespace files {

// Opens the file for reading into `probe`; false when it cannot be read (it
// does not exist, is a folder, or is not readable).
bool ProbeRead(const QString& path, QFile& probe);

}  // namespace files
