// SPDX-License-Identifier: MIT
// Runs every test class of the window on one application object, the one the
// program itself uses.

#include "platform/errorreport.h"

int RunStartupTests(int argc, char** argv);
int RunModeTests(int argc, char** argv);
int RunKeyboardTests(int argc, char** argv);
int RunErrorTests(int argc, char** argv);
int RunEncodedInputTests(int argc, char** argv);
int RunLookTests(int argc, char** argv);

int main(int argc, char** argv)
{
    Application app(argc, argv);
    int failed = 0;
    failed += RunStartupTests(argc, argv);
    failed += RunModeTests(argc, argv);
    failed += RunKeyboardTests(argc, argv);
    failed += RunErrorTests(argc, argv);
    failed += RunEncodedInputTests(argc, argv);
    failed += RunLookTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
