// SPDX-License-Identifier: MIT
#include "window/findpattern.h"

#include "codepage/cp1251.h"

#include <QStringList>

namespace {

// Turns what a search field holds into bytes, or into an error message with no bytes. Both entry
// points first cut the field into lines and then put one '\n' between them, so a field that ends
// in a break gives bytes that end in '\n'. Text goes through the code page character by character;
// codes are checked token by token, brought to one form and handed to the decoder a line at a
// time.
QStringList FieldLines(const QString& field)
{
    QString text = field;
    // CR LF goes first: taken singly, its CR and its LF would make two breaks of one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar c : {QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
        text.replace(c, QChar(u'\n'));
    return text.split(u'\n');
}

const char* RadixName(convert::Radix radix)
{
    switch (radix) {
    case convert::Radix::Hex:
        return "Hex";
    case convert::Radix::Bin:
        return "Bin";
    case convert::Radix::Dec:
        break;
    }
    return "Dec";
}

// The code text as the output pane writes it, or empty when `token` is no
// code in `radix`.
QString CodeForm(const QString& token, convert::Radix radix)
{
    auto all = [&](auto isDigit) {
        for (const QChar c : token) {
            if (!isDigit(c.unicode()))
                return false;
        }
        return true;
    };
    switch (radix) {
    case convert::Radix::Dec:
        // The length is checked before the value, so toInt cannot overflow. Leading zeros drop
        // out: "007" gives "7", while "256" is refused.
        if (token.size() <= 3 && all([](char16_t c) { return c >= '0' && c <= '9'; })
            && token.toInt() <= 255)
            return QString::number(token.toInt());
        return {};
    case convert::Radix::Hex:
        if (token.size() == 2 && all([](char16_t c) {
                return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
            }))
            return token.toUpper();
        return {};
    case convert::Radix::Bin:
        if (token.size() == 8 && all([](char16_t c) { return c == '0' || c == '1'; }))
            return token;
        return {};
    }
    return {};
}

}  // namespace

FindBytes BytesOfText(const QString& field)
{
    FindBytes out;
    const QStringList lines = FieldLines(field);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.bytes += '\n';
        const QString& line = lines[i];
        for (qsizetype k = 0; k < line.size(); ++k) {
            const char16_t c = line.at(k).unicode();
            int b = cp1251::FromPaneChar(c);
            if (b < 0)
                b = cp1251::FromUnicode(c);
            if (b < 0) {
                // A character of two UTF-16 units is quoted whole, since half a pair cannot be
                // shown.
                const qsizetype n = line.at(k).isHighSurrogate() && k + 1 < line.size() ? 2 : 1;
                out.error = QStringLiteral("Символа «%1» нет в кодировке Windows-1251.")
                                .arg(line.mid(k, n));
                out.bytes.clear();
                return out;
            }
            out.bytes += char(b);
        }
    }
    return out;
}

FindBytes BytesOfCodes(const QString& field, convert::Radix radix)
{
    FindBytes out;
    const QStringList lines = FieldLines(field);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.bytes += '\n';
        // The line as the output pane would write it: a space before each
        // code, which is where the decoder reads one.
        std::string codes;
        // simplified() turns tabs and runs of spaces into single spaces, so codes may be set apart
        // by either.
        for (const QString& token : lines[i].simplified().split(u' ', Qt::SkipEmptyParts)) {
            const QString form = CodeForm(token, radix);
            if (form.isEmpty()) {
                out.error =
                    QStringLiteral("«%1» — не код %2.").arg(token, QLatin1String(RadixName(radix)));
                out.bytes.clear();
                return out;
            }
            codes += ' ';
            codes += form.toStdString();
        }
        convert::DecodeLine(codes, radix, out.bytes);
    }
    return out;
}
