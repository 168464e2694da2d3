// SPDX-License-Identifier: MIT
#include "text/edithistory.h"

#include <utility>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\xA0' || c == '\n';
}

bool Joins(const EditHistory::Step& last, const EditHistory::Step& step)
{
    using Kind = EditHistory::Kind;
    if (last.kind != step.kind)
        return false;
    switch (step.kind) {
    case Kind::Typing:
        // "ab" at 4 ends at 6, so only typing at 6 joins it. A space may still join a word, and so
        // may more spaces, but a letter after them starts a new step.
        return step.removed.empty() && !step.inserted.empty() && !last.inserted.empty()
            && last.pos + std::int64_t(last.inserted.size()) == step.pos
            && !(IsSpace(last.inserted.back()) && !IsSpace(step.inserted.front()));
    case Kind::Backspace:
        return step.inserted.empty() && last.inserted.empty() && !step.removed.empty()
            && step.pos + std::int64_t(step.removed.size()) == last.pos;
    case Kind::Delete:
        return step.inserted.empty() && last.inserted.empty() && !step.removed.empty()
            && step.pos == last.pos;
    case Kind::Other:
        break;
    }
    return false;
}

}  // namespace

void EditHistory::add(Step step)
{
    if (typingGoesOn_ && !undo_.empty() && Joins(undo_.back(), step)) {
        Step& last = undo_.back();
        if (step.kind == Kind::Typing) {
            last.inserted += step.inserted;
            // Only the size of the latest join is kept, so dropLast() can cut off those bytes and
            // leave the rest of the run.
            joined_ = step.inserted.size();
        } else if (step.kind == Kind::Backspace) {
            // Backspace runs leftward, so the newer bytes go in front to keep `removed` in text
            // order.
            last.removed.insert(0, step.removed);
            last.pos = step.pos;
            joined_ = step.removed.size();
        } else {
            last.removed += step.removed;
            joined_ = step.removed.size();
        }
    } else {
        undo_.push_back(std::move(step));
        joined_ = 0;
    }
    // The redo list is set aside, not destroyed, so that dropLast() can swap it back. Clearing
    // first discards what an earlier add() left here.
    dropped_.clear();
    std::swap(dropped_, redo_);
    typingGoesOn_ = undo_.back().kind != Kind::Other;
}

// Must directly follow the add() it takes back, as joined_ and dropped_ describe that call alone.
void EditHistory::dropLast()
{
    if (joined_ > 0) {
        Step& last = undo_.back();
        if (last.kind == Kind::Typing) {
            last.inserted.resize(last.inserted.size() - joined_);
        } else if (last.kind == Kind::Backspace) {
            // The newest bytes are in front: with "abc" at 3 and joined_ 1, "bc" at 4 remains.
            last.removed.erase(0, joined_);
            last.pos += std::int64_t(joined_);
        } else {
            last.removed.resize(last.removed.size() - joined_);
        }
    } else if (!undo_.empty())
        undo_.pop_back();
    std::swap(dropped_, redo_);
    joined_ = 0;
    typingGoesOn_ = false;
}

// Call only when canUndo() holds. The reference points into redo_, so it is good only until that
// list next changes.
const EditHistory::Step& EditHistory::undo()
{
    typingGoesOn_ = false;
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    return redo_.back();
}

void EditHistory::undoFailed()
{
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
}

const EditHistory::Step& EditHistory::redo()
{
    typingGoesOn_ = false;
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    return undo_.back();
}

void EditHistory::redoFailed()
{
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
}

void EditHistory::clear()
{
    // Swapping with a temporary also releases the storage, which vector::clear() would keep.
    std::vector<Step>().swap(undo_);
    std::vector<Step>().swap(redo_);
    std::vector<Step>().swap(dropped_);
    typingGoesOn_ = false;
    joined_ = 0;
}
