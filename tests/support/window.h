// SPDX-License-Identifier: MIT
#pragma once
// Every GUI test case starts from a freshly made window, shown and active,
// with Form1 set, as main() leaves it.

#include "window/Unit1.h"

#include <memory>

// Deletes the window and lets go of Form1 with it, so that no test case
// leaves Form1 pointing at a window that is gone.
struct FormDeleter {
    void operator()(TForm1* form) const;
};
using Form = std::unique_ptr<TForm1, FormDeleter>;

Form MakeForm();
