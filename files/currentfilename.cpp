// SPDX-License-Identifier: MIT
#include "files/currentfilename.h"

namespace files {

FileNameBuffer CurrentFileName;

}  // namespace files
