// SPDX-License-Identifier: MIT
#pragma once
// Every GUI test case starts from a freshly made window, shown and active,
// with Form1 set, as main() leaves it.

#include "window/Unit1.h"

#include <memory>

std::unique_ptr<TForm1> MakeForm();
