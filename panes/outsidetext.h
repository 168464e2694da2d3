// SPDX-License-Identifier: MIT
#pragma once
// Text that comes into the input pane from outside (typed, pasted, dropped,
// from an input method or a screen reader), in the code page.

#include "codepage/cp1251.h"

#include <QString>

#include <string>

// Characters the code page lacks become "?", and every kind of line break
// one '\n'.
inline std::string BytesFromOutside(const QString& text)
{
    const QString pane = cp1251::ToPaneText(text);
    std::string bytes(std::size_t(pane.size()), '\0');
    for (qsizetype i = 0; i < pane.size(); ++i) {
        const char16_t c = pane.at(i).unicode();
        const int b = c == u'\n' ? '\n' : cp1251::FromPaneChar(c);
        bytes[std::size_t(i)] = b >= 0 ? char(b) : '?';
    }
    return bytes;
}
