// SPDX-License-Identifier: MIT
#pragma once
// Typing as a user does, one key event per character. QTest::keyClicks goes
// through Latin-1, so it cannot type Cyrillic; these send the character as
// the key event's text.

#include <QString>

class QWidget;

// Each character one press and release; "\n" is the Return key.
void Type(QWidget* widget, const QString& text);
