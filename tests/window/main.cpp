// SPDX-License-Identifier: MIT
// Runs every test class of the window on one application object, the one the
// program itself uses.

#include "testmain.h"

int RunStartupTest(int argc, char** argv);
int RunModeTest(int argc, char** argv);
int RunKeyboardTest(int argc, char** argv);
int RunErrorTest(int argc, char** argv);
int RunEncodedInputTest(int argc, char** argv);
int RunLookTest(int argc, char** argv);

int main(int argc, char** argv)
{
    return RunTests(argc, argv,
        {RunStartupTest, RunModeTest, RunKeyboardTest, RunErrorTest, RunEncodedInputTest,
            RunLookTest});
}
