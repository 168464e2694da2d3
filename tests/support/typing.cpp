// SPDX-License-Identifier: MIT
#include "typing.h"

#include <QTest>

// Walks the text by UTF-16 unit and sends each character to the widget as its own key.
void Type(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        const char16_t upper = one.at(0).toUpper().unicode();
        // 'a' gives 0x41, Qt::Key_A; beyond ASCII the key is unknown and only the text tells the
        // character.
        const Qt::Key key = upper < 0x80 ? Qt::Key(upper) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, key, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, one, Qt::NoModifier);
        i += n - 1;
    }
}
