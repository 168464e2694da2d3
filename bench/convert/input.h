// SPDX-License-Identifier: MIT
#pragma once
// The benchmark's input: lines of about 80 random bytes 0-255, none of them a
// line break, from a fixed seed so every run measures the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> MakeLines(std::size_t totalBytes, std::uint32_t seed);
std::size_t TotalSize(const std::vector<std::string>& lines);
// Writes the lines, each ended by LF; returns false when the file cannot be written.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines);
