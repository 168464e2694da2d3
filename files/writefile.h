#pragma once
// Writing the output pane to a file without ever risking the file already
// there: the text goes to a temporary file in the same folder, which replaces
// the target only once all of it is written.

#include <QString>

class OutputPane;

namespace files {

// Writes every line of `pane` followed by CR LF to `path`. True once the file
// holds exactly that; false when the file cannot be created or written, and
// then the file that was there before is untouched and no other file is left.
// A symbolic link keeps pointing where it did; the file it points to is the
// one replaced.
bool WriteOutputFile(const OutputPane& pane, const QString& path);

}  // namespace files
