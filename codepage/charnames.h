// SPDX-License-Identifier: MIT
#pragma once
// What a byte of the code page is as a character: its Unicode code point,
// its name in Unicode's own data (through ICU, the library Qt on this system
// already uses for text), and its UTF-8 bytes.

#include <cstdint>
#include <string>

namespace cp1251 {

struct CharFacts {
    // Whether Windows-1251 gives the byte a character; 0x98 it leaves out.
    bool defined = true;
    char32_t codePoint = 0;  // the character; for 0x98 the control of that value
    // Unicode's name ("CYRILLIC CAPITAL LETTER ZHE"), or for a character
    // that has none, Unicode's label of its code point ("<control-001B>").
    std::string name;
    std::string utf8;  // the character's bytes in UTF-8
};

CharFacts FactsOf(unsigned char byte);

}  // namespace cp1251
