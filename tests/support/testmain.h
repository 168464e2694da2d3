// SPDX-License-Identifier: MIT
#pragma once
// The one main of the GUI test programs that need the program's own
// application object, made as the program makes it, so that errors reach the
// same default report. A program of several test classes names each
// class's runner; a program of one class uses CHARCODES_TEST_MAIN.

#include <QTest>

#include <cstring>
#include <initializer_list>

using TestRunner = int (*)(int argc, char** argv);

template<class TestClass>
int RunTest(int argc, char** argv)
{
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

// Makes the application, then runs each in turn; 0 when every one passed.
int RunTests(int argc, char** argv, std::initializer_list<TestRunner> runners);

#define CHARCODES_TEST_MAIN(TestClass)                                                             \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        return RunTests(argc, argv, {&RunTest<TestClass>});                                        \
    }

// A test program that is also the child some of its cases start: with
// `childFlag` as its first argument it runs `child` instead of the tests.
#define CHARCODES_TEST_MAIN_WITH_CHILD(TestClass, childFlag, child)                                \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        if (argc > 1 && std::strcmp(argv[1], childFlag) == 0)                                      \
            return child(argc, argv);                                                              \
        return RunTests(argc, argv, {&RunTest<TestClass>});                                        \
    }
