// SPDX-License-Identifier: MIT
#include "panes/wordbounds.h"

#include "codepage/charkind.h"

#include <algorithm>

// Finds the run by growing outwards from `at`, first left, then right, until a character of
// another kind or an end of the text; `at` must lie below `length`, as its own character sets the
// kind.
std::pair<Column, Column> WordAround(Column at, Column length, const ReadChars& read)
{
    constexpr Column Piece = 256;
    std::string text;
    read(at, at + 1, text);
    const words::Kind kind = words::KindOf(text[0]);
    Column from = at;
    for (bool more = true; more && from > 0;) {
        const Column begin = std::max<Column>(0, from - Piece);
        read(begin, from, text);
        std::size_t i = text.size();
        while (i > 0 && words::KindOf(text[i - 1]) == kind)
            --i;
        // A piece wholly of the kind may go on further: from 600, [344, 600) is read, then [88,
        // 344).
        more = i == 0;
        from = begin + Column(i);
    }
    Column to = at + 1;
    for (bool more = true; more && to < length;) {
        const Column end = std::min(length, to + Piece);
        read(to, end, text);
        std::size_t i = 0;
        while (i < text.size() && words::KindOf(text[i]) == kind)
            ++i;
        more = i == text.size();
        to += Column(i);
    }
    return {from, to};
}
