#pragma once
// Reading a whole file into memory for the input pane.

#include <QString>

#include <cstdint>
#include <string>

// Files larger than this are refused: the pane could not hold them.
inline constexpr std::int64_t MaxFileSize = std::int64_t(256) << 20;

// Every byte of the file at `path`, as it is on disk. Throws FileError with a
// message for the user when the file cannot be read.
std::string ReadFileBytes(const QString& path);
