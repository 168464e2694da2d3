// SPDX-License-Identifier: MIT
#pragma once
// What a word is, for Ctrl+arrows, double clicks and a screen reader alike:
// a run of characters of one kind.

#include "codepage/cp1251.h"

#include <QChar>

namespace words {

// Letters, digits and "_" of the code page; spaces; a line break; and
// everything else.
enum class Kind { Space, Word, Other, Break };

inline Kind KindOf(char byte)
{
    const unsigned char b = (unsigned char)byte;
    if (b == '\n')
        return Kind::Break;
    if (b == ' ' || b == '\t' || b == 0xA0)
        return Kind::Space;
    const QChar c(cp1251::ToUnicode(b));
    return c.isLetterOrNumber() || c == u'_' ? Kind::Word : Kind::Other;
}

}  // namespace words
