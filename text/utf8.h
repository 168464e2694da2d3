// SPDX-License-Identifier: MIT
#pragma once
// A file's bytes read as UTF-8: whether they look like UTF-8 text, and that
// text in a single-byte code page. The standard library alone.
//
// Bytes look like UTF-8 text when they are well-formed UTF-8 (no overlong
// form, no surrogate, nothing past U+10FFFF, no character cut off at the end)
// and hold no control byte but the ones text files hold: tab, line feed, form
// feed and carriage return. NUL and the other C0 controls are what binary
// files are full of and text files never hold, so a file with any of them is
// not offered as text, however well-formed the rest is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace utf8 {

enum class Kind {
    NotText,  // not well-formed, or holds a control byte other than tab, LF, FF, CR
    Ascii,  // text of single bytes only: the same bytes in any ASCII code page
    MultiByte,  // text with at least one character of two or more bytes (a BOM counts)
};

Kind Classify(std::string_view bytes);
// The same, the bytes looked at in parts side by side on several threads
// when they are many; a part that proves them no text stops the others.
Kind ClassifyInParallel(std::string_view bytes);

// The same for bytes given in pieces, one after another; a character may
// run from one piece into the next.
class TextCheck {
public:
    void add(std::string_view piece);
    // False once some byte proved that the bytes are not text: the rest
    // need not be given.
    bool stillText() const { return text_; }
    // What all the pieces given make.
    Kind kind() const;

private:
    bool text_ = true;
    bool multiByte_ = false;
    std::array<unsigned char, 4> pending_ {};  // a character the last piece cut off
    std::size_t pendingSize_ = 0;
};

// A code page's byte for each UTF-16 code unit, -1 where it has none.
using ByteTable = std::array<std::int16_t, 0x10000>;

// `text` turned into the code page of `table`, into `out` (whose memory is
// reused): a byte-order mark at the start is dropped, and each character the
// table has no byte for, like each byte that is not part of well-formed
// UTF-8, becomes "?". Returns how many became "?" so.
std::size_t ToSingleByte(std::string_view text, const ByteTable& table, std::string& out);
// The same, written at `out`, which has room for text.size() bytes and may be
// text.data() itself: no character takes more bytes out than in, so a text
// can be turned where it lies. `atStart`: whether `text` starts the whole
// text, the one place a byte-order mark is dropped. Returns how many bytes
// it wrote, and adds to `missing` how many became "?".
std::size_t ToSingleByte(
    std::string_view text, const ByteTable& table, char* out, bool atStart, std::size_t& missing);
// How many of `bytes` come before a character that their end cuts off: all
// of them when they end between characters, or in bytes that no more bytes
// could make well-formed.
std::size_t BeforeCutCharacter(std::string_view bytes);
// The same, in pieces of about `pieceSize` bytes, each cut at the start of a
// character, telling `done` after each how many bytes of `text` are done
// (which may throw to stop it).
std::size_t ToSingleByte(std::string_view text, const ByteTable& table, std::string& out,
    std::size_t pieceSize, const std::function<void(std::size_t done)>& done);

// A code page's character for each of its bytes, as a UTF-16 code unit.
using CharTable = std::array<char16_t, 256>;

// How a whole text is turned, where it lies, into the code page of a table
// as ToSingleByte turns it, and turned back byte for byte: the text cut into
// parts at character starts, each turned on a thread of its own, and the
// characters that their byte does not give back (a byte-order mark dropped at
// the start, each "?", a character whose byte stands for another) kept with
// their bytes.
struct InPlaceTurn {
    struct Part {
        std::size_t from = 0;  // its bytes in the text, [from, to)
        std::size_t to = 0;
        std::size_t turnedFrom = 0;  // and in the turned text
        std::size_t turnedTo = 0;
        std::size_t keptFrom = 0;  // its kept characters, kept[keptFrom, keptTo)
        std::size_t keptTo = 0;
    };
    struct Kept {
        std::size_t at = 0;  // where it stands in the turned text
        std::uint8_t turned = 0;  // bytes it took there: 1 ("?"), or 0 (a dropped mark)
        std::uint8_t length = 0;  // bytes it had in the text
        char bytes[4] {};
    };
    std::vector<Part> parts;
    std::vector<Kept> kept;
    std::size_t size = 0;
    std::size_t turnedSize = 0;
    std::size_t missing = 0;  // characters that became "?"
};

// Plans the turn of `text` into the code page whose bytes `table` gives and
// whose characters `chars` gives, in parts of about `partSize` bytes, on
// several threads. Nothing when more than `mostKept` characters would be
// kept, when the tables do not keep ASCII as it is, or when `goOn` (called on
// this thread as parts are done, with how many bytes are) returned false.
// Reads the text only; throws std::bad_alloc.
std::optional<InPlaceTurn> PlanTurn(std::string_view text, const ByteTable& table,
    const CharTable& chars, std::size_t mostKept, std::size_t partSize,
    const std::function<bool(std::size_t done)>& goOn = {});
// The same for a text held in two runs, one after the other.
std::optional<InPlaceTurn> PlanTurn(std::string_view first, std::string_view second,
    const ByteTable& table, const CharTable& chars, std::size_t mostKept, std::size_t partSize,
    const std::function<bool(std::size_t done)>& goOn = {});
// Makes the turn planned for the text at `data`, which then starts with the
// turned text. Cannot fail.
void TurnInPlace(char* data, const InPlaceTurn& turn, const ByteTable& table) noexcept;
// Takes it back: `data` starts with the turned text and has room for the
// text, which it then holds again, the very bytes. Cannot fail.
void TurnBackInPlace(char* data, const InPlaceTurn& turn, const CharTable& chars) noexcept;

}  // namespace utf8
