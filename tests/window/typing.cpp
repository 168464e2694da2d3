// SPDX-License-Identifier: MIT
#include "typing.h"

#include <QTest>

void Type(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        if (ch == u'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        const char16_t upper = ch.toUpper().unicode();
        // Only ASCII gets a key code, taken from the upper case: 'a' gives 0x41, Qt::Key_A. A
        // Cyrillic letter gives Key_unknown and is carried by the text alone.
        const Qt::Key key = upper < 0x80 ? Qt::Key(upper) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
    }
}
