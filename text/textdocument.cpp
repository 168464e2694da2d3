// SPDX-License-Identifier: MIT
#include "text/textdocument.h"

#include <algorithm>
#include <memory>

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
    // While the listeners are told, one that goes is only blanked, so that
    // the walk over them goes on where it was; the list closes up after.
    const auto at = std::find(listeners_.begin(), listeners_.end(), listener);
    if (at == listeners_.end())
        return;
    if (telling_ > 0)
        *at = nullptr;
    else
        listeners_.erase(at);
}

template<typename Tell>
void TextDocument::tell(const Tell& each)
{
    // Walked by index with no copy of the list, since every keystroke tells
    // it three times; a listener added meanwhile is told from the next change.
    ++telling_;
    const std::size_t count = listeners_.size();
    try {
        for (std::size_t i = 0; i < count; ++i)
            if (Listener* listener = listeners_[i])
                each(*listener);
    } catch (...) {
        closeUpListeners();
        throw;
    }
    closeUpListeners();
}

void TextDocument::closeUpListeners()
{
    if (--telling_ == 0)
        listeners_.erase(
            std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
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
    ++changes_;
    unchanged_ = c.unchanged;
    // The store counts the empty line after a final break; the lines told
    // of are those lineCount() counts.
    const Line newLines = lineCount();
    Edit edit {pos, removed, inserted, c};
    edit.lines.removedLines = std::max(std::min(c.first + c.removedLines, oldLines) - c.first, 0);
    edit.lines.addedLines = std::max(std::min(c.first + c.addedLines, newLines) - c.first, 0);
    tell([&](Listener& l) { l.textEdited(*this, edit); });
    tell([&](Listener& l) { l.textChanged(*this, false); });
}

void TextDocument::replaceAsStep(Position pos, Position removed, std::string_view inserted,
    Position anchorBefore, Position caretBefore)
{
    history_.endTyping();
    EditHistory::Step step {pos, {}, std::string(inserted), anchorBefore, caretBefore};
    text_.read(pos, removed, step.removed);
    history_.add(std::move(step));
    try {
        replace(pos, removed, inserted);
    } catch (...) {
        history_.dropLast();
        throw;
    }
}

void TextDocument::replacePlaces(
    std::vector<Replacement> places, Position anchorBefore, Position caretBefore)
{
    if (places.empty())
        return;
    history_.endTyping();
    history_.reserve(places.size());
    std::size_t made = 0;
    try {
        for (; made < places.size(); ++made) {
            const Replacement& place = places[places.size() - 1 - made];
            replace(place.pos, Position(place.removed.size()), place.inserted);
        }
    } catch (...) {
        // The places made go back, the last first: each gives back bytes
        // that its own edit took, which the text had room for.
        while (made > 0) {
            const Replacement& place = places[places.size() - made];
            replace(place.pos, Position(place.inserted.size()), place.removed);
            --made;
        }
        throw;
    }
    // The steps in the order they were made, each but the first taken back
    // with the one before it; the room was made for them, so none fails.
    for (std::size_t k = 0; k < places.size(); ++k) {
        Replacement& place = places[places.size() - 1 - k];
        history_.add({place.pos, std::move(place.removed), std::move(place.inserted), anchorBefore,
            caretBefore, EditHistory::Kind::Other, k > 0});
    }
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

void TextDocument::replaceWhole(TextBuffer&& fresh, Position anchorBefore, Position caretBefore,
    EditHistory::Kind kind, std::string_view typed)
{
    EditHistory::Step step {0, {}, std::string(typed), anchorBefore, caretBefore, kind};
    step.whole = std::make_shared<TextBuffer>(std::move(fresh));
    const std::shared_ptr<TextBuffer> whole = step.whole;
    history_.add(std::move(step));
    // The fresh text takes the old one's place; the step keeps the old.
    takeWhole(*whole, true);
}

void TextDocument::rewriteWhole(
    std::shared_ptr<const TextBuffer::Rewrite> rewrite, Position anchorBefore, Position caretBefore)
{
    history_.endTyping();
    EditHistory::Step step {0, {}, {}, anchorBefore, caretBefore};
    step.rewrite = rewrite;
    history_.add(std::move(step));
    try {
        rewriteText(*rewrite, false);
    } catch (...) {
        history_.dropLast();
        throw;
    }
}

void TextDocument::rewriteText(const TextBuffer::Rewrite& rewrite, bool back)
{
    const Line oldLines = lineCount();
    text_.rewrite(rewrite, back);
    ++changes_;
    unchanged_ = 0;
    tell([&](Listener& l) { l.textReset(*this, oldLines, false); });
    tell([&](Listener& l) { l.textChanged(*this, true); });
}

void TextDocument::apply(const EditHistory::Step& step, bool back)
{
    if (step.whole) {
        takeWhole(*step.whole, true);
        return;
    }
    if (step.rewrite) {
        rewriteText(*step.rewrite, back);
        return;
    }
    if (back)
        replace(step.pos, Position(step.inserted.size()), step.removed);
    else
        replace(step.pos, Position(step.removed.size()), step.inserted);
}

bool TextDocument::undo(Position& anchor, Position& caret)
{
    history_.endTyping();
    if (!history_.canUndo())
        return false;
    // The steps of one edit go back together, the last first; should one
    // fail, the history still says which of them the text holds.
    bool goesOn = true;
    while (goesOn && history_.canUndo()) {
        const EditHistory::Step& step = history_.undo();
        anchor = step.anchorBefore;
        caret = step.caretBefore;
        goesOn = step.withPrevious;
        try {
            apply(step, true);
        } catch (...) {
            history_.undoFailed();
            throw;
        }
    }
    return true;
}

bool TextDocument::redo(Position& caret)
{
    history_.endTyping();
    if (!history_.canRedo())
        return false;
    bool first = true;
    while (first || history_.redoGoesOn()) {
        const EditHistory::Step& step = history_.redo();
        try {
            apply(step, false);
        } catch (...) {
            history_.redoFailed();
            throw;
        }
        // The caret ends after the first step's text, which the later
        // steps of the edit carry along; a whole text, at its end; a text
        // rewritten in place, at its start, as when it was first made.
        if (first) {
            caret = step.whole ? text_.size()
                : step.rewrite ? 0
                               : step.pos + Position(step.inserted.size());
        } else if (!step.whole && !step.rewrite) {
            const Position removedEnd = step.pos + Position(step.removed.size());
            if (caret >= removedEnd)
                caret += Position(step.inserted.size()) - Position(step.removed.size());
            else if (caret > step.pos)
                caret = step.pos;
        }
        first = false;
    }
    return true;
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
    ++changes_;
    unchanged_ = 0;
    tell([&](Listener& l) { l.textReset(*this, oldLines, !changed); });
    if (changed)
        tell([&](Listener& l) { l.textChanged(*this, true); });
}
