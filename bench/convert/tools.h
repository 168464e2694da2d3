// SPDX-License-Identifier: MIT
#pragma once
// The standard tools that do the same job, run on the same file for comparison.

#include <optional>
#include <string>
#include <vector>

// True when `program` is an executable somewhere on PATH.
bool OnPath(const std::string& program);
// Runs `command` with `path` as its last argument and stdout on /dev/null;
// returns the wall-clock seconds, or nothing when it could not run or failed.
std::optional<double> TimeTool(const std::vector<std::string>& command, const std::string& path);
