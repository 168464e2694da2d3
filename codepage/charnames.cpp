// SPDX-License-Identifier: MIT
#include "codepage/charnames.h"

#include "codepage/cp1251.h"

#include <unicode/uchar.h>

namespace cp1251 {

namespace {

std::string NameOf(char32_t c)
{
    // Names are short; the longest in Unicode has 88 characters.
    char name[128];
    for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_EXTENDED_CHAR_NAME}) {
        UErrorCode error = U_ZERO_ERROR;
        const int32_t length = u_charName(UChar32(c), choice, name, sizeof name, &error);
        if (U_SUCCESS(error) && length > 0)
            return std::string(name, std::size_t(length));
    }
    return {};
}

std::string Utf8Of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

CharFacts FactsOf(unsigned char byte)
{
    CharFacts facts;
    facts.defined = byte != 0x98;
    // Every character of the code page lies in the Basic Multilingual Plane.
    facts.codePoint = ToUnicode(byte);
    facts.name = NameOf(facts.codePoint);
    facts.utf8 = Utf8Of(facts.codePoint);
    return facts;
}

}  // namespace cp1251
