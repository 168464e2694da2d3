// SPDX-License-Identifier: MIT
#pragma once
// The ".ASCII" format Save writes: every line followed by CR LF, byte for
// byte, and nothing else.

#include <cstddef>

class LineSource;
class QIODevice;

namespace disk {

// What goes to the device in one call. Fewer, larger calls cost less in the
// kernel only up to a point: past the caches, copying a large buffer in
// costs more than the calls saved (bench/files/bench_asciiwrite).
inline constexpr std::size_t AsciiWriteSize = std::size_t(1) << 20;

// Writes `lines` in the format. However long a line is, it is read and
// written in pieces, so a save needs about two write sizes of memory
// whatever it writes. Throws FileError when a write fails. Named as the
// classic line-list call it stands for.
void SaveToFile(const LineSource& lines, QIODevice& device);
// About how many bytes SaveToFile writes: every line's units taken at the
// mean length of a unit's text. Exact when every unit's text is as long.
long long ApproximateSavedSize(const LineSource& lines);
// The same in calls of `writeSize` bytes, for the benchmark that chose it.
void SaveToFile(const LineSource& lines, QIODevice& device, std::size_t writeSize);

}  // namespace disk
