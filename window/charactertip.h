// SPDX-License-Identifier: MIT
#pragma once
// What a character of the text is, as the tip over either pane says it: the
// character, its code in every radix, its Unicode code point and name, its
// UTF-8 bytes, and where it lies in the text.

#include "text/textdocument.h"
#include "text/units.h"

#include <QString>

// The tip for the byte at `pos` of `text` (a break is one byte there, as the
// text holds it; the offset the tip gives counts it as CR LF); a line break
// and the end of the text say what they are.
QString CharacterTip(const TextDocument& text, Position pos);
