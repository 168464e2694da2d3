// SPDX-License-Identifier: MIT
#include "text/edithistory.h"

#include <utility>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\xA0' || c == '\n';
}

}  // namespace

void EditHistory::add(Step step)
{
    const bool join = step.typing && typingGoesOn_ && step.removed.empty() && !step.inserted.empty()
        && !undo_.empty() && undo_.back().typing && !undo_.back().inserted.empty()
        && undo_.back().pos + std::int64_t(undo_.back().inserted.size()) == step.pos
        && !(IsSpace(undo_.back().inserted.back()) && !IsSpace(step.inserted.front()));
    if (join) {
        undo_.back().inserted += step.inserted;
        joined_ = step.inserted.size();
    } else {
        undo_.push_back(std::move(step));
        joined_ = 0;
    }
    dropped_.clear();
    std::swap(dropped_, redo_);
    typingGoesOn_ = undo_.back().typing;
}

void EditHistory::dropLast()
{
    if (joined_ > 0)
        undo_.back().inserted.resize(undo_.back().inserted.size() - joined_);
    else if (!undo_.empty())
        undo_.pop_back();
    std::swap(dropped_, redo_);
    joined_ = 0;
    typingGoesOn_ = false;
}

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
    std::vector<Step>().swap(undo_);
    std::vector<Step>().swap(redo_);
    std::vector<Step>().swap(dropped_);
    typingGoesOn_ = false;
    joined_ = 0;
}
