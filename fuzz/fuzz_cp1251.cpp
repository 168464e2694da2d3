// SPDX-License-Identifier: MIT
// The Windows-1251 table on arbitrary input. Bytes -> text -> bytes is the
// identity, in the real form and in the pane form; UTF-16 text is turned into
// bytes and into pane form character by character, and every character the
// code page lacks becomes "?".

#include "codepage/cp1251.h"
#include "property.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

struct Tables {
    std::array<char16_t, 256> real {};
    std::array<char16_t, 256> pane {};
    // The byte of every UTF-16 unit, or -1: built from the 256 characters, so
    // that "lacks" means "is none of them".
    std::array<int, 65536> byteOfReal;
    std::array<int, 65536> byteOfPane;
};

const Tables& TheTables()
{
    static const Tables tables = [] {
        Tables t;
        t.byteOfReal.fill(-1);
        t.byteOfPane.fill(-1);
        for (int b = 0; b < 256; ++b) {
            t.real[b] = cp1251::ToUnicode(static_cast<unsigned char>(b));
            t.pane[b] = cp1251::ToPaneChar(static_cast<unsigned char>(b));
            FUZZ_REQUIRE(t.byteOfReal[t.real[b]] == -1);  // a bijection
            FUZZ_REQUIRE(t.byteOfPane[t.pane[b]] == -1);
            t.byteOfReal[t.real[b]] = b;
            t.byteOfPane[t.pane[b]] = b;
        }
        return t;
    }();
    return tables;
}

bool IsSurrogatePair(QStringView text, qsizetype i)
{
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
}

// What `text` must become when each character maps through `byteOf`. A
// surrogate pair is one character the code page lacks: accept one "?" for it
// (`pairAsOne`) or one for each of its halves.
std::string ExpectedBytes(QStringView text, const std::array<int, 65536>& byteOf, bool pairAsOne)
{
    std::string bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteOf[text[i].unicode()];
        bytes += b < 0 ? '?' : char(b);
        if (pairAsOne && IsSurrogatePair(text, i))
            ++i;
    }
    return bytes;
}

bool IsBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029;
}

QString ExpectedPaneText(QStringView text, bool pairAsOne)
{
    const Tables& t = TheTables();
    QString pane;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (IsBreak(c)) {
            pane += u'\n';
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            continue;
        }
        const int b = t.byteOfReal[c];
        pane += b < 0 ? QChar(u'?') : QChar(t.pane[b]);
        if (pairAsOne && IsSurrogatePair(text, i))
            ++i;
    }
    return pane;
}

void CheckBytes(std::string_view bytes)
{
    const Tables& t = TheTables();
    const QString real = cp1251::Decode(bytes);
    FUZZ_REQUIRE(real.size() == qsizetype(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        FUZZ_REQUIRE(real[qsizetype(i)] == QChar(t.real[static_cast<unsigned char>(bytes[i])]));
    FUZZ_REQUIRE(cp1251::Encode(real) == bytes);

    const QString pane = cp1251::ToPane(bytes);
    FUZZ_REQUIRE(pane.size() == qsizetype(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        FUZZ_REQUIRE(pane[qsizetype(i)] == QChar(t.pane[static_cast<unsigned char>(bytes[i])]));
    FUZZ_REQUIRE(cp1251::FromPane(pane) == bytes);
}

void CheckText(QStringView text)
{
    const Tables& t = TheTables();
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        FUZZ_REQUIRE(cp1251::FromUnicode(c) == t.byteOfReal[c]);
        FUZZ_REQUIRE(cp1251::FromPaneChar(c) == t.byteOfPane[c]);
    }

    const std::string bytes = cp1251::Encode(text);
    FUZZ_REQUIRE(bytes == ExpectedBytes(text, t.byteOfReal, true)
        || bytes == ExpectedBytes(text, t.byteOfReal, false));

    const std::string fromPane = cp1251::FromPane(text);
    FUZZ_REQUIRE(fromPane == ExpectedBytes(text, t.byteOfPane, true)
        || fromPane == ExpectedBytes(text, t.byteOfPane, false));

    // Whatever comes in, the pane then holds only characters that stand for
    // a byte, and line breaks.
    const QString pane = cp1251::ToPaneText(text);
    FUZZ_REQUIRE(pane == ExpectedPaneText(text, true) || pane == ExpectedPaneText(text, false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        CheckBytes(rest);
    } else {
        // Pairs of bytes as UTF-16 units, little end first; an odd last byte
        // is dropped.
        QString text;
        for (std::size_t i = 0; i + 1 < rest.size(); i += 2)
            text += QChar(char16_t(std::uint8_t(rest[i]) | std::uint8_t(rest[i + 1]) << 8));
        CheckText(text);
    }
    return 0;
}
