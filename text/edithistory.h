// SPDX-License-Identifier: MIT
#pragma once
// The input pane's undo and redo. A step is bytes at a place of the text
// that were replaced by other bytes, with the caret and selection from
// before it. Characters typed one after another make one step per word, and
// so does a run of Backspace or a run of Delete.

#include "text/textbuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class EditHistory {
public:
    // What made an edit: typing (a line break included), Backspace, Delete
    // and everything else (paste, cut, a drop...), which is a step alone.
    enum class Kind { Other, Typing, Backspace, Delete };

    struct Step {
        std::int64_t pos = 0;
        std::string removed;
        std::string inserted;
        std::int64_t anchorBefore = 0;
        std::int64_t caretBefore = 0;
        Kind kind = Kind::Other;
        // Taken back and made again together with the step before it, as
        // the two halves of a move are.
        bool withPrevious = false;
        // A step that replaced the whole text keeps the other text whole
        // here instead of the bytes removed: undo and redo swap it with the
        // text, so neither is ever copied. `inserted` then holds only what
        // was typed, for typing to go on in the same step.
        std::shared_ptr<TextBuffer> whole {};
        // A step that rewrote every byte where the text lies keeps only how:
        // undo turns the text back in place, redo turns it again.
        std::shared_ptr<const TextBuffer::Rewrite> rewrite {};
    };

    // The step of an edit about to be made. Typing joins the last step while
    // it goes on where that one ended, unless it starts a word after a space
    // or a line break. Backspace joins a run of Backspace that ended where it
    // removes up to, Delete a run of Delete at the same place. Whatever could
    // be redone is gone.
    void add(Step step);
    // Room for `more` steps, so that as many add() calls of steps that join
    // none cannot fail. Throws std::bad_alloc.
    void reserve(std::size_t more) { undo_.reserve(undo_.size() + more); }
    // Takes back the last add(), for an edit that could not be made.
    void dropLast();

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Whether the step redo() would give next belongs to the one before it.
    bool redoGoesOn() const { return !redo_.empty() && redo_.back().withPrevious; }
    // The step to take back or make again, moved to the other list; the
    // failed() call that matches moves it back.
    const Step& undo();
    void undoFailed();
    const Step& redo();
    void redoFailed();

    // The step undo() or redo() would take next; null when there is none.
    const Step* nextUndo() const { return undo_.empty() ? nullptr : &undo_.back(); }
    const Step* nextRedo() const { return redo_.empty() ? nullptr : &redo_.back(); }

    // Whatever is typed or deleted next starts a step of its own.
    void endTyping() { typingGoesOn_ = false; }
    void clear();

private:
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    std::vector<Step> dropped_;  // what add() took from the redo list
    bool typingGoesOn_ = false;  // the last step may still grow
    std::size_t joined_ = 0;  // bytes the last add() joined, 0 if it added a step
};
