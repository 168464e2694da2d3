// SPDX-License-Identifier: MIT
#pragma once
// The one way a fuzz target reports a broken property: a message naming it,
// then abort(), which libFuzzer and the corpus replay both take as a failure
// and which leaves the input behind as a crash artifact.

#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(condition)                                                                    \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
