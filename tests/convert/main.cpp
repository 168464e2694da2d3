// SPDX-License-Identifier: MIT
// One program for the conversion library's test classes, so that ctest runs
// them as one test and a failure in any class fails the run.

#include "suites.h"

#include <initializer_list>

int main(int argc, char** argv)
{
    int failures = 0;
    for (auto run :
        {RunCodeFormsTests, RunEncoderTests, RunDecoderTests, RunRoundTripTests, RunRawCodesTests})
        failures += run(argc, argv);
    return failures == 0 ? 0 : 1;
}
