// SPDX-License-Identifier: MIT
// Codes of every byte and their reading back, and the count of what the line
// decoder passes over: the same result however the text is cut into pieces,
// and the count as the decoder's rule says, read plainly.

#include "convert/rawcodes.h"
#include "helpers.h"
#include "suites.h"

#include <QTest>

#include <random>

using convert::Base;
using convert::Radix;

// Lets QVariant hold a Base, which a QTest data column needs. The macro must stand outside every
// namespace, and ahead of the addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(convert::Base)

namespace {

// `text` in pieces of random sizes from 1 to `most` bytes.
std::vector<std::string_view> Pieces(std::string_view text, std::uint32_t seed, std::size_t most)
{
    // The same seed cuts the same text the same way, so a failure can be repeated. The pieces are
    // views into `text`, which must outlive them; an empty text gives no pieces.
    std::mt19937 random(seed);
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        // The remainder runs from 0 to `most` - 1, so adding 1 rules out an empty piece that would
        // keep the loop from ending. `most` must not be 0. The last piece is cut down to what is
        // left.
        const std::size_t size = std::min<std::size_t>(text.size(), 1 + random() % most);
        pieces.push_back(text.substr(0, size));
        text.remove_prefix(size);
    }
    return pieces;
}

struct Read {
    std::string bytes;
    convert::Skipped skipped;
};

// One reader takes all the pieces in turn, so a code begun in one piece can be finished in the
// next.
Read ReadCodes(Base base, const std::vector<std::string_view>& pieces)
{
    convert::CodeReader reader(base);
    Read read;
    for (std::string_view piece : pieces) {
        // Read gets room for one byte more than the piece has. It returns the end of what it
        // wrote, and the resize trims the buffer to that.
        std::string out(piece.size() + 1, '\0');
        out.resize(std::size_t(reader.Read(piece.data(), piece.size(), out.data()) - out.data()));
        read.bytes += out;
    }
    std::string end(1, '\0');
    end.resize(std::size_t(reader.End(end.data()) - end.data()));
    read.bytes += end;
    // Taken after End, when the whole text has gone through the reader.
    read.skipped = reader.skipped();
    return read;
}

// Room sizes the buffer for each call, and the pointer that Put or End returns tells how much of
// it was used. One CodeLines serves all the pieces, so its place in the line carries over from one
// to the next.
std::string WriteCodes(
    const convert::Notation& notation, const std::vector<std::string_view>& pieces)
{
    convert::CodeLines lines(notation);
    std::string codes;
    for (std::string_view piece : pieces) {
        std::string out(lines.Room(piece.size()), '\0');
        out.resize(std::size_t(lines.Put(reinterpret_cast<const unsigned char*>(piece.data()),
                                   piece.size(), out.data())
            - out.data()));
        codes += out;
    }
    std::string end(lines.Room(0), '\0');
    end.resize(std::size_t(lines.End(end.data()) - end.data()));
    return codes + end;
}

// The line decoder's rule read plainly: each space's look marks the digits it
// collects; every other byte but spaces and breaks is passed over.
convert::Skipped PlainSkipped(const std::string& text, Radix radix)
{
    const std::size_t look = convert::DecodeLook(radix);
    const auto qualifies = [radix](char c) {
        const bool decimal = c >= '0' && c <= '9';
        return radix == Radix::Dec ? decimal
            : radix == Radix::Hex  ? decimal || (c >= 'A' && c <= 'F')
                                   : c == '0' || c == '1';
    };
    convert::Skipped skipped;
    std::uint64_t line = 1;
    std::size_t start = 0;
    // Runs one step past the last byte, so that a last line without a break is handled too.
    for (std::size_t end = 0; end <= text.size(); ++end) {
        if (end < text.size() && text[end] != '\n' && text[end] != '\r')
            continue;
        const std::string_view l(text.data() + start, end - start);
        std::vector<bool> read(l.size());
        for (std::size_t p = 0; p < l.size(); ++p) {
            if (l[p] != ' ')
                continue;
            // A digit counts as read only if a space stands before it on the same line, within the
            // look. In a line "48" with no space, both digits are passed over.
            for (std::size_t q = p + 1; q <= p + look && q < l.size(); ++q) {
                // In decimal the next space ends this look and starts its own; in the other
                // radixes the look runs on across spaces.
                if (radix == Radix::Dec && l[q] == ' ')
                    break;
                read[q] = read[q] || qualifies(l[q]);
            }
        }
        for (std::size_t q = 0; q < l.size(); ++q) {
            if (l[q] == ' ' || read[q])
                continue;
            // Only the first stray byte sets the place, while the count goes on. Columns start at
            // 1.
            if (skipped.count++ == 0) {
                skipped.line = line;
                skipped.column = q + 1;
                skipped.first = static_cast<unsigned char>(l[q]);
            }
        }
        // A CR LF is one break, so its LF is stepped over here; a CR or LF alone also ends a line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size()
            && text[end + 1] == '\n')
            ++end;
        ++line;
        start = end + 1;
    }
    return skipped;
}

}  // namespace

// QTest runs each test slot once for every row that the slot of the same name with _data adds.
class RawCodesTest : public QObject {
    Q_OBJECT

private slots:
    void skipCounter_data();
    void skipCounter();
    void piecesGiveTheWhole_data();
    void piecesGiveTheWhole();
};

void RawCodesTest::skipCounter_data()
{
    QTest::addColumn<Radix>("radix");
    QTest::addColumn<QByteArray>("text");
    // Mostly codes, with every kind of byte the rule tells apart, so that a
    // text has its first stray byte anywhere.
    const std::string alphabets[] = {
        "   0123456789ABCDEF\r\n",
        "  01  01  01  01  01  01  01 x\n",
        "                                                  48\r\n 1 7 A\t",
    };
    std::uint32_t seed = 1;
    for (Radix radix : Radixes)
        for (const std::string& alphabet : alphabets)
            for (std::size_t length : {0, 1, 63, 64, 65, 200, 5000}) {
                // The lengths 63, 64 and 65 lie on either side of a 64-byte block. The seed
                // changes with each row and appears in its name.
                QTest::addRow("%s, %zu bytes, seed %u", RadixName(radix), length, seed)
                    << radix << Bytes(RandomLine(seed, length, alphabet));
                ++seed;
            }
    for (Radix radix : Radixes) {
        QTest::addRow("%s, a CR LF across 64 bytes", RadixName(radix))
            << radix << QByteArray(63, ' ') + "\r\n x";
        QTest::addRow("%s, every byte", RadixName(radix)) << radix << Bytes(RandomLine(99, 3000));
    }
}

// Counted 64 bytes at a time, in pieces of any size, as the rule says.
void RawCodesTest::skipCounter()
{
    QFETCH(Radix, radix);
    QFETCH(QByteArray, text);
    const std::string plain = Str(text);
    const convert::Skipped expected = PlainSkipped(plain, radix);
    // Pieces of one byte cut the text everywhere, up to 70 can span a 64-byte block, and the last
    // limit allows the whole text at once.
    for (std::size_t most : {std::size_t(1), std::size_t(70), plain.size() + 1}) {
        convert::SkipCounter counter(radix);
        for (std::string_view piece : Pieces(plain, std::uint32_t(most), most))
            counter.Scan(piece.data(), piece.size());
        const convert::Skipped& got = counter.skipped();
        QCOMPARE(got.count, expected.count);
        QCOMPARE(got.line, expected.line);
        QCOMPARE(got.column, expected.column);
        QCOMPARE(got.first, expected.first);
        // Comes after the comparisons, as `got` may refer to the counter's own state. The second
        // scan shows that nothing of the first count is left.
        counter.Reset();
        counter.Scan(plain.data(), plain.size());
        QCOMPARE(counter.skipped().count, expected.count);
    }
}

void RawCodesTest::piecesGiveTheWhole_data()
{
    QTest::addColumn<Base>("base");
    QTest::addColumn<bool>("lower");
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<int>("width");
    const std::tuple<Base, const char*, QByteArray> bases[] = {{Base::Hex, "hex", "0x"},
        {Base::Dec, "dec", ""}, {Base::Bin, "bin", "0b"}, {Base::Oct, "oct", "0o"}};
    for (const auto& [base, name, prefix] : bases) {
        QTest::addRow("%s", name) << base << false << QByteArray() << QByteArray(" ") << 16;
        QTest::addRow("%s, prefixed, comma, 5 to a line", name)
            << base << true << prefix << QByteArray(", ") << 5;
        QTest::addRow("%s, one line", name)
            << base << false << QByteArray() << QByteArray("\t") << 0;
    }
    // With no prefix or separator, nothing between two codes on a line shows where one ends.
    QTest::addRow("hex packed") << Base::Hex << true << QByteArray() << QByteArray() << 30;
}

// Codes written in pieces are those of the whole; read back in pieces, a
// code cut anywhere, they give the bytes again, nothing passed over.
void RawCodesTest::piecesGiveTheWhole()
{
    QFETCH(Base, base);
    QFETCH(bool, lower);
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, separator);
    QFETCH(int, width);
    convert::Notation how;
    how.base = base;
    how.lowerCase = lower;
    how.prefix = Str(prefix);
    how.separator = Str(separator);
    how.width = std::size_t(width);

    const std::string text = RandomLine(7, 3000);
    const std::string whole = WriteCodes(how, {text});
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // The limit grows with the seed, from 8 to 141 bytes here and from 4 to 61 for the reading
        // below, so the cuts fall differently each time.
        QCOMPARE(Bytes(WriteCodes(how, Pieces(text, seed, 1 + seed * 7))), Bytes(whole));
        const Read read = ReadCodes(base, Pieces(whole, seed, 1 + seed * 3));
        QCOMPARE(read.skipped.count, std::uint64_t(0));
        QCOMPARE(Bytes(read.bytes), Bytes(text));
    }
}

int RunRawCodesTests(int argc, char** argv)
{
    RawCodesTest test;
    // Returns the number of failed tests, 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "test_rawcodes.moc"
