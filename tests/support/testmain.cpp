// SPDX-License-Identifier: MIT
#include "testmain.h"

#include "platform/errorreport.h"

int RunTests(int argc, char** argv, std::initializer_list<TestRunner> runners)
{
    Application app(argc, argv);
    int failed = 0;
    for (const TestRunner run : runners)
        failed += run(argc, argv);
    return failed == 0 ? 0 : 1;
}
