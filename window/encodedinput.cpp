// SPDX-License-Identifier: MIT
#include "window/encodedinput.h"

#include <vector>

namespace {

std::array<std::string, 256> CodesOf(convert::Radix radix)
{
    std::array<std::string, 256> codes;
    for (int b = 0; b < 256; ++b)
        convert::EncodeLine(std::string(1, char(b)), radix, codes[std::size_t(b)]);
    return codes;
}

}  // namespace

EncodedInput::EncodedInput(const TextDocument& input, convert::Radix radix)
    : input_(input)
    , radix_(radix)
    , codes_(CodesOf(radix))
{
    input_.addListener(this);
}

EncodedInput::~EncodedInput()
{
    input_.removeListener(this);
}

void EncodedInput::setRadix(convert::Radix radix)
{
    if (radix == radix_)
        return;
    radix_ = radix;
    codes_ = CodesOf(radix);
    notifyReset();
}

convert::Radix EncodedInput::radix() const
{
    return radix_;
}

void EncodedInput::textEdited(const TextDocument&, const TextDocument::Edit& edit)
{
    // One input byte is one code, so the bytes the edit left at the start of
    // its first line are the units the output pane need not measure again.
    const TextBuffer::Change& c = edit.lines;
    notifyReplaced(c.first, c.removedLines, c.addedLines, c.unchanged);
}

// A new text as a whole, even of one line, is measured in one walk over it
// rather than through the index of a line as an edit is.
void EncodedInput::textReset(const TextDocument&, Line, bool)
{
    notifyReset();
}

int EncodedInput::lineCount() const
{
    return input_.lineCount();
}

std::int64_t EncodedInput::unitCount(int index) const
{
    return input_.lineLength(index);
}

std::int64_t EncodedInput::maxUnitCount() const
{
    return input_.maxLineLength();
}

void EncodedInput::readUnits(
    int index, std::int64_t from, std::int64_t count, std::string& out) const
{
    input_.readLine(index, from, count, out);
}

// The units are the input's bytes, stored as its lines are.
std::vector<StoredRun> EncodedInput::storedLines(std::int64_t piece) const
{
    return input_.text().storedRuns(piece);
}

std::string_view EncodedInput::unitText(unsigned char unit) const
{
    return codes_[unit];
}

void EncodedInput::appendText(
    int index, std::int64_t from, std::int64_t count, std::string& out) const
{
    // One scratch a thread: a long Save reads the lines on a thread of its
    // own while the output pane paints from them.
    thread_local std::string bytes;
    input_.readLine(index, from, count, bytes);
    convert::EncodeLine(bytes, radix_, out);
}

int EncodedInput::appendSavedLines(int first, std::string& out, std::size_t atLeast) const
{
    const TextBuffer& text = input_.text();
    const Line count = input_.lineCount();
    if (first >= count)
        return count;
    // As many lines as the room left holds at the widest code (each byte a
    // space and its code, each line its scratch room and CR LF), found by
    // the index of line starts, then encoded in one walk over their breaks.
    const std::size_t code = convert::MaxCodeLength(radix_);
    constexpr std::size_t PerLine = 16 + 2;
    const std::size_t left = atLeast > out.size() ? atLeast - out.size() : 0;
    const Position start = text.lineStart(first);
    const Position limit = std::min(text.size(), start + Position(left / code));
    // The lines that end by the limit.
    Line to = text.lineOf(limit);
    if (text.lineEnd(to) <= limit)
        ++to;
    to = std::clamp(to, first + 1, count);
    to = std::min<Line>(to, first + std::max<Line>(1, Line(left / PerLine)));
    const Position bytes = text.lineEnd(to - 1) - start;
    const std::size_t before = out.size();
    out.resize(before + std::size_t(bytes) * code + std::size_t(to - first) * PerLine + 16);
    char* dst = out.data() + before;
    // One scratch a thread: a save reads the lines on a thread of its own.
    thread_local std::string scratch;
    text.forEachLineSpan(first, to, [&](Line, Position from, Position end) {
        dst = convert::EncodeLineTo(text.view(from, end - from, scratch), radix_, dst);
        *dst++ = '\r';
        *dst++ = '\n';
    });
    out.resize(std::size_t(dst - out.data()));
    return to;
}

void EncodedInput::forEachText(const std::function<void(std::string_view)>& visit) const
{
    // Saving a large file walks every line. The buffer is reused and the
    // codes are written straight into it, so the walk allocates only for the
    // longest line.
    std::vector<char> codes;
    input_.forEachLine([&](std::string_view bytes) {
        const std::size_t room = convert::EncodeRoom(bytes.size(), radix_);
        if (codes.size() < room)
            codes.resize(room);
        const char* end = convert::EncodeLineTo(bytes, radix_, codes.data());
        visit(std::string_view(codes.data(), std::size_t(end - codes.data())));
    });
}
