// SPDX-License-Identifier: MIT
#pragma once
// Windows-1251, the one code page all text is held in, as our own table.
//
// Two mappings of the same 256 bytes:
// - the real one, a bijection onto 256 Unicode characters: the code page's
//   characters, control bytes to the same control code points, and the byte
//   the code page leaves undefined (0x98) to U+0098;
// - the pane form, used for what a pane holds and draws: as the real one,
//   except that the control bytes other than tab show as visible symbols
//   (0x00-0x1F as U+2400-U+241F, 0x7F as U+2421, 0x98 as U+FFFD). Text from
//   outside (typing, paste, drop) is turned into pane form by ToPaneText, so
//   those symbols in a pane always stand for their bytes.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp1251 {

char16_t ToUnicode(unsigned char byte);
// The byte of a character, or -1 when the code page lacks it.
int FromUnicode(char16_t ch);
// The same as a plain table of every UTF-16 code unit, for code without Qt.
const std::array<std::int16_t, 0x10000>& UnicodeToByte();

// Each byte -> the byte of its character case-folded, where the code page
// has that character; every other byte -> itself. Matching bytes through it
// ignores the case of every cased letter of the code page.
std::array<unsigned char, 256> CaseFoldTable();

QString Decode(std::string_view bytes);  // bytes -> real text
std::string Encode(QStringView text);  // real text -> bytes; unknown -> '?'

char16_t ToPaneChar(unsigned char byte);
int FromPaneChar(char16_t ch);  // -1 for a character no byte shows as
QString ToPane(std::string_view bytes);  // bytes -> pane form
std::string FromPane(QStringView paneText);  // pane form -> bytes; unknown -> '?'
void FromPane(QStringView paneText, std::string& out);  // the same into `out`, reusing its memory

// Text from outside -> pane form: every character the code page lacks becomes
// "?", and CR LF, a lone CR, a lone LF, U+2028 and U+2029 each become one "\n".
QString ToPaneText(QStringView text);

}  // namespace cp1251
