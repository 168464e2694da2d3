// SPDX-License-Identifier: MIT
#include "testmain.h"

#include "services/errorreport.h"
#include "window/startup.h"

// One application outlives all the runners; their results are summed, so a failing class does not
// stop later ones.
int RunTests(int argc, char** argv, std::initializer_list<TestRunner> runners)
{
    const std::unique_ptr<Application> application = OpenApplication(argc, argv);
    int failed = 0;
    for (const TestRunner run : runners)
        failed += run(argc, argv);
    return failed == 0 ? 0 : 1;
}
