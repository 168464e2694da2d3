// SPDX-License-Identifier: MIT
#pragma once
// The text the window works on: the store and its edit history behind one
// object, which any number of readers follow. The input pane is one view of
// it; the codes the output pane shows, Save, find, go to line and the UTF-8
// look are others, and none of them needs a widget to get at the bytes.
//
// Every change comes through here and is told to each listener in the order
// they were added: once before the bytes change, once after with the lines it
// replaced, and then, unless the text was emptied by clear(), that the text
// changed. Whoever measures the store itself (the layout) follows the
// store's own observers, which are told before any listener.

#include "text/edithistory.h"
#include "text/textbuffer.h"
#include "text/units.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextDocument {
public:
    // An edit of bytes [pos, pos + removed), now `inserted`, and the lines
    // it replaced, counted as lineCount() counts them.
    struct Edit {
        Position pos = 0;
        Position removed = 0;
        std::string_view inserted;
        TextBuffer::Change lines;
    };

    class Listener {
    public:
        // Bytes [pos, pos + removed) are about to be replaced; the text is
        // still as it was.
        virtual void textReplacing(const TextDocument&, Position /*pos*/, Position /*removed*/) { }
        // After every edit of a part of the text.
        virtual void textEdited(const TextDocument&, const Edit& /*edit*/) { }
        // The whole text was swapped for another (a load or a whole
        // replacement, or emptied by clear()); it had `oldLines` lines.
        virtual void textReset(const TextDocument&, Line /*oldLines*/, bool /*cleared*/) { }
        // After every change but clear(): an edit, a load that brought a
        // different text, a whole replacement (`reset`).
        virtual void textChanged(const TextDocument&, bool /*reset*/) { }

    protected:
        ~Listener() = default;
    };

    explicit TextDocument(std::size_t maxLines = MaxLines);
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    // Not owned; each listens until removed, which may be while it is told.
    // One added while a change is told hears of the next change.
    void addListener(Listener* listener) const;
    void removeListener(Listener* listener) const;

    // The store, to read; a break is one '\n'. What measures the store
    // follows it through its own observers, told before any listener.
    const TextBuffer& text() const { return text_; }

    EditHistory& history() { return history_; }
    const EditHistory& history() const { return history_; }

    // The lines as a user counts them: the empty line after a final break is
    // not one, so an empty text has none.
    Line lineCount() const;
    Column maxLineLength() const { return text_.maxLineLength(); }
    // Bytes of line `index`, 0 for one that does not exist.
    Column lineLength(Line index) const;
    // `out` = bytes [from, from + count) of line `index`, clipped to the line.
    void readLine(Line index, Column from, Column count, std::string& out) const;
    // Each line lineCount() counts, whole, in order.
    void forEachLine(const std::function<void(std::string_view)>& visit) const;
    // The whole text (a break as one '\n') in pieces of up to 256 KiB, each
    // copied out in turn, while `visit` returns true: a look at every byte
    // costs no per-line call, however short the lines.
    void forEachPiece(const std::function<bool(std::string_view)>& visit) const;
    // The whole text as bytes, lines joined by CR LF (no break after the
    // last; a text that ends in a break ends in CR LF).
    std::string bytes() const;
    // Grows with every change of the text: the same count, the same text.
    std::uint64_t changeCount() const { return changes_; }
    // How many bytes at the start of line `first` of the last edit are as
    // they were.
    Column unchangedColumns() const { return unchanged_; }

    // Replaces bytes [pos, pos + removed) by `inserted`, as the caller's
    // history step says, and tells everyone. Throws std::bad_alloc or
    // TextBuffer::TooManyLines, leaving the text as it was.
    void replace(Position pos, Position removed, std::string_view inserted);

    // The same, for a reader that is no view (the replace window): the edit
    // is a step of its own in the history, which keeps the caller's caret
    // and anchor from before it. Throws as replace() does, the history then
    // as it was.
    void replaceAsStep(Position pos, Position removed, std::string_view inserted,
        Position anchorBefore, Position caretBefore);

    // Bytes at `pos`, as the text holds them, that give way to `inserted`.
    struct Replacement {
        Position pos = 0;
        std::string removed;
        std::string inserted;
    };
    // Replaces each of `places` (in the order of the text, apart from one
    // another) as one edit that undo takes back whole and redo makes again: a
    // step for each, kept with the caller's caret and anchor. Made from the
    // last to the first, so that none moves the places before it; the text
    // is never copied whole, however far apart they lie. Throws as replace()
    // does, the text and the history then as they were.
    void replacePlaces(
        std::vector<Replacement> places, Position anchorBefore, Position caretBefore);

    // Takes `text`, a file's text, as the whole text, with no history. When
    // it equals the text held, nothing changes, nothing is told and false is
    // returned. Named as the classic line-list call it stands for; the file
    // was read before, so nothing here can fail.
    bool LoadFromFile(TextBuffer&& text);
    // Replaces the whole text by `fresh` as one step that undo takes back,
    // the step keeping the caller's caret and anchor to come back to. The
    // old text goes into the history as it is, uncopied. `kind` and `typed`
    // as the step of an edit that typed `typed` over the whole text.
    void replaceWhole(TextBuffer&& fresh, Position anchorBefore, Position caretBefore,
        EditHistory::Kind kind = EditHistory::Kind::Other, std::string_view typed = {});

    // Makes `rewrite` of the whole text where it lies, as one step that undo
    // takes back by turning the text back in place, the step keeping the
    // caller's caret and anchor; told as a whole replacement. Throws as
    // TextBuffer::rewrite does, the text and the history then as they were.
    void rewriteWhole(std::shared_ptr<const TextBuffer::Rewrite> rewrite, Position anchorBefore,
        Position caretBefore);

    // Takes back the last edit, every step of it; where the caret and the
    // other end of the selection were before it. False when there was none.
    bool undo(Position& anchor, Position& caret);
    // Makes the edit undo took back again; where its first step's text ends.
    // False when there was none.
    bool redo(Position& caret);
    // Empties the text and its history; told as a reset, but not as a change.
    void clear();

private:
    void takeWhole(TextBuffer& text, bool changed);
    void rewriteText(const TextBuffer::Rewrite& rewrite, bool back);
    // Makes a step, or takes it back (they are the same swap for a whole one).
    void apply(const EditHistory::Step& step, bool back);
    template<typename Tell>
    void tell(const Tell& each);

    TextBuffer text_;
    EditHistory history_;
    void closeUpListeners();

    mutable std::vector<Listener*> listeners_;  // null: removed while told
    int telling_ = 0;  // notices under way, one inside another's listener too
    Column unchanged_ = 0;
    std::uint64_t changes_ = 0;
};
