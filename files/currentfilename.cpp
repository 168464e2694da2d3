// SPDX-License-Identifier: MIT
#include "files/currentfilename.h"

namespace files {

FileName CurrentFileName;

}  // namespace files
