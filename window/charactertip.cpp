// SPDX-License-Identifier: MIT
#include "window/charactertip.h"

#include "codepage/charnames.h"
#include "codepage/cp1251.h"
#include "convert/convert.h"
#include "window/gotoline.h"

#include <QStringList>

#include <algorithm>

namespace {

// Two digits at least, zero-padded, with letters in upper case: 10 gives 0A.
QString Hex2(unsigned value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// The byte offset is the one the go-to window takes, a line break counted
// as the two bytes CR LF.
QString Place(const TextDocument& document, Position pos)
{
    const TextBuffer& text = document.text();
    const Line line = text.lineOf(pos);
    return QStringLiteral("Строка %1, столбец %2, байт %3 от начала текста")
        .arg(line + 1)
        .arg(pos - text.lineStart(line) + 1)
        .arg(ByteOffset(document, pos));
}

}  // namespace

QString CharacterTip(const TextDocument& document, Position pos)
{
    const TextBuffer& text = document.text();
    // The text's size is itself a valid position, the caret's place after the last byte. It has no
    // byte to read, so it must return before text.at() below.
    pos = std::clamp<Position>(pos, 0, text.size());
    if (pos == text.size())
        return QStringLiteral("Конец текста\n") + Place(document, pos);
    // Where char is signed, bytes from 0x80 up would be negative; the cast keeps the code in 0 to
    // 255 for the look-up and the radix conversions.
    const unsigned char byte = static_cast<unsigned char>(text.at(pos));
    if (byte == '\n') {
        return QStringLiteral("Конец строки (в файле CR LF, CR или LF; кода в строке кодов нет)\n")
            + Place(document, pos);
    }
    const cp1251::CharFacts facts = cp1251::FactsOf(byte);
    QString tip;
    // The character as the pane draws it, so a control byte shows as its
    // picture rather than as nothing.
    tip += QStringLiteral("Символ «%1»\n").arg(QChar(cp1251::ToPaneChar(byte)));
    tip += QStringLiteral("Код: %1 (Dec), %2 (Hex), %3 (Oct), %4 (Bin)\n")
               .arg(QString::fromStdString(convert::ByteToDec(byte)),
                   QString::fromStdString(convert::ByteToHex(byte)), QString::number(byte, 8),
                   QString::fromStdString(convert::ByteToBin(byte)));
    if (!facts.defined) {
        tip += QStringLiteral("В Windows-1251 байт %1 не определен: символа у него нет\n")
                   .arg(Hex2(byte));
    } else {
        // Padded to four digits, so 0x41 shows as U+0041.
        tip += QStringLiteral("Юникод: U+%1 %2\n")
                   .arg(QString::number(unsigned(facts.codePoint), 16)
                            .toUpper()
                            .rightJustified(4, QLatin1Char('0')),
                       QString::fromStdString(facts.name));
        QStringList utf8;
        // The cast comes before widening to unsigned: a signed 0xD0 would otherwise reach Hex2 as
        // FFFFFFD0 instead of D0.
        for (const char b : facts.utf8)
            utf8 << Hex2(static_cast<unsigned char>(b));
        tip += QStringLiteral("UTF-8: ") + utf8.join(u' ') + u'\n';
    }
    tip += Place(document, pos);
    return tip;
}
