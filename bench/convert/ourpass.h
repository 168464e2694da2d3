// SPDX-License-Identifier: MIT
#pragma once
// The whole job the way the standard tools do it: read a file, split it into
// lines, encode every line and write the code lines to /dev/null.

#include "convert/convert.h"

#include <string>

// Returns the number of bytes written, or -1 when the file cannot be read.
long long EncodeFileToNull(const std::string& path, convert::Radix radix);
