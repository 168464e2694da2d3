// SPDX-License-Identifier: MIT
#pragma once
// Where a word lies, for a double click and for a screen reader alike: the
// run of characters of one kind (letters and digits, spaces, the rest) that
// holds a character.

#include "text/units.h"

#include <functional>
#include <string>
#include <utility>

// Reads characters [from, to) of the run being searched into `out`.
using ReadChars = std::function<void(Column from, Column to, std::string& out)>;

// The run of one kind around character `at` of `length` characters, as
// [first, end). It is read outwards a piece at a time, so only the word
// itself is read, however long the run of characters around it.
std::pair<Column, Column> WordAround(Column at, Column length, const ReadChars& read);
