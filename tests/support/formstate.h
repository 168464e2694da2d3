// SPDX-License-Identifier: MIT
#pragma once
// What a command or a drop may change of the window, taken before and after
// it: the title, the input pane's bytes and the output pane's lines.

#include "window/Unit1.h"

#include <QString>

#include <string>
#include <vector>

struct FormState {
    QString title;
    std::string input;
    std::vector<std::string> output;

    static FormState of(const TForm1& form);
    bool operator==(const FormState&) const = default;
};

// A readable account of a state, for failure messages: the input's bytes
// beyond letters, digits and spaces as %XX.
QString Describe(const FormState& state);
// For QCOMPARE, which finds it by the type's namespace.
char* toString(const FormState& state);
