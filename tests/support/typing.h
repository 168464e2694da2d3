// SPDX-License-Identifier: MIT
#pragma once
// Typing as a user does, one key event per character. QTest::keyClicks goes
// through Latin-1, so it cannot type Cyrillic; this sends the character as
// the key event's text.

#include <QString>

class QWidget;

// Each character one press and release, a surrogate pair as one; "\n" is
// the Return key.
void Type(QWidget* widget, const QString& text);
