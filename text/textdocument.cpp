// SPDX-License-Identifier: MIT
#include "text/textdocument.h"

#include <algorithm>

TextDocument::TextDocument(std::size_t maxLines)
    : text_(maxLines)
{
}

void TextDocument::addListener(Listener* listener) const
{
    listeners_.push_back(listener);
}

void TextDocument::removeListener(Listener* listener) const
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

template<typename Tell>
void TextDocument::tell(const Tell& each)
{
    // A listener may go away while it is told (a window closing on an
    // edit), so the list is walked by a copy.
    const std::vector<Listener*> listeners = listeners_;
    for (Listener* listener : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            each(*listener);
}

Line TextDocument::lineCount() const
{
    const Line n = text_.lineCount();
    return text_.lineLength(n - 1) == 0 ? n - 1 : n;
}

Column TextDocument::lineLength(Line index) const
{
    if (index < 0 || index >= text_.lineCount())
        return 0;
    return text_.lineLength(index);
}

void TextDocument::readLine(Line index, Column from, Column count, std::string& out) const
{
    out.clear();
    if (index < 0 || index >= text_.lineCount())
        return;
    const Column length = text_.lineLength(index);
    from = std::clamp<Column>(from, 0, length);
    count = std::clamp<Column>(count, 0, length - from);
    text_.read(text_.lineStart(index) + from, count, out);
}

void TextDocument::forEachLine(const std::function<void(std::string_view)>& visit) const
{
    text_.forEachLine(lineCount(), visit);
}

void TextDocument::forEachPiece(const std::function<bool(std::string_view)>& visit) const
{
    // Small enough to stay in the cache between the copy and the visit.
    constexpr Position pieceSize = Position(1) << 18;
    std::string piece;
    for (Position pos = 0; pos < text_.size(); pos += pieceSize) {
        text_.read(pos, pieceSize, piece);
        if (!visit(piece))
            return;
    }
}

std::string TextDocument::bytes() const
{
    std::string out;
    out.reserve(std::size_t(text_.size() + text_.lineCount() - 1));
    bool first = true;
    text_.forEachLine(text_.lineCount(), [&](std::string_view line) {
        if (!first)
            out.append("\r\n");
        first = false;
        out.append(line);
    });
    return out;
}

void TextDocument::replace(Position pos, Position removed, std::string_view inserted)
{
    const Line oldLines = lineCount();
    tell([&](Listener& l) { l.textReplacing(*this, pos, removed); });
    const TextBuffer::Change c = text_.replace(pos, removed, inserted);
    unchanged_ = c.unchanged;
    // The store counts the empty line after a final break; the lines told
    // of are those lineCount() counts.
    const Line newLines = lineCount();
    Edit edit {pos, removed, inserted, c.first, 0, 0, c.unchanged};
    edit.removedLines = std::max(std::min(c.first + c.removedLines, oldLines) - c.first, 0);
    edit.addedLines = std::max(std::min(c.first + c.addedLines, newLines) - c.first, 0);
    tell([&](Listener& l) { l.textEdited(*this, edit); });
    tell([&](Listener& l) { l.textChanged(*this, false); });
}

bool TextDocument::LoadFromFile(TextBuffer&& text)
{
    // Built whole before it gets here, so the load cannot fail half-way.
    if (text.equals(text_))
        return false;
    history_.clear();
    takeWhole(text, true);
    return true;
}

void TextDocument::replaceWhole(TextBuffer&& fresh, Position anchorBefore, Position caretBefore)
{
    history_.endTyping();
    history_.add(
        {0, text_.text(), fresh.text(), anchorBefore, caretBefore, EditHistory::Kind::Other});
    takeWhole(fresh, true);
}

void TextDocument::clear()
{
    TextBuffer empty;
    history_.clear();
    takeWhole(empty, false);
}

void TextDocument::takeWhole(TextBuffer& text, bool changed)
{
    const Line oldLines = lineCount();
    text_.swap(text);
    unchanged_ = 0;
    tell([&](Listener& l) { l.textReset(*this, oldLines, !changed); });
    if (changed)
        tell([&](Listener& l) { l.textChanged(*this, true); });
}
