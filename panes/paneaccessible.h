// SPDX-License-Identifier: MIT
#pragma once
// What assistive technology (a screen reader, over AT-SPI) sees of the two
// panes: an editable text for the input pane, a read-only one for the output
// pane, with their Russian names, the text around any offset, the caret and
// the selection, and events when any of them changes.
//
// Offsets are characters of the text the pane shows, one a byte, a line
// break one. Everything is read piece by piece around an offset, so a file
// of a gigabyte costs a reader no more than a screenful; Qt counts offsets
// in int, so whatever lies past 2^31 - 1 characters cannot be reached.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class QObject;
class LineSource;

namespace accessible {

// The factory of both panes' interfaces, installed once; the panes call it
// when they are made.
void Install();

// True while assistive technology listens, so that a pane spends nothing on
// events otherwise.
bool Listening();

// The most characters an insert or remove event carries; a larger change is
// told by an update event without its text.
constexpr std::int64_t MaxEventText = 16 * 1024;
// The most characters one question for text is answered with.
constexpr std::int64_t MaxAnswer = 64 * 1024;

// Characters [pos, pos + removedLength) of `pane` became `inserted`;
// `removed` holds the removed bytes when removedLength <= MaxEventText.
void TextReplaced(QObject* pane, std::int64_t pos, std::int64_t removedLength,
    std::string_view removed, std::string_view inserted);
// An update whose text is not told (a new text as a whole).
void TextReset(QObject* pane, std::int64_t pos = 0);
// The pane's description (what the caret's character is) may have changed.
void DescriptionChanged(QObject* pane);

// The caret and the selection as last told, and the events when they move.
class CaretNotes {
public:
    void update(QObject* pane, std::int64_t anchor, std::int64_t caret);
    // Tells nothing of the next update (the text was replaced as a whole).
    void forget() { told_ = false; }

private:
    std::int64_t anchor_ = 0;
    std::int64_t caret_ = 0;
    bool told_ = false;
};

// Where each line of a LineSource starts among the characters of its text,
// each unit its text and each break one. Kept as the characters of blocks of
// lines, learnt as far as a question needs; an edit within lines counts
// again only the blocks it touched, and one that adds or removes lines
// forgets the blocks from there on.
class LineOffsets {
public:
    // Where to ask the characters of a long line, which the pane keeps an
    // index of, instead of reading all its units at every question.
    void setLongLineChars(std::function<std::int64_t(int line)> chars)
    {
        longLineChars_ = std::move(chars);
    }
    void reset();  // any line, and the text of any unit, may have changed
    // Lines [first, first + removed) became [first, first + added).
    void replaced(const LineSource& source, int first, int removed, int added);

    std::int64_t lineChars(const LineSource& source, int line);
    std::int64_t lineStart(const LineSource& source, int line);
    // The line that holds character `offset` (the last line for the end).
    int lineAt(const LineSource& source, std::int64_t offset);
    std::int64_t total(const LineSource& source);

private:
    static constexpr int BlockLines = 1024;
    void learnUnits(const LineSource& source);
    std::int64_t blockStart(const LineSource& source, int block);
    // The starts of the lines of `block`, from the block's start.
    const std::vector<std::int64_t>& inBlock(const LineSource& source, int block);

    std::function<std::int64_t(int)> longLineChars_;
    std::array<std::int64_t, 256> unitChars_ {};
    bool unitsKnown_ = false;
    std::vector<std::int64_t> blockChars_;  // of each block known, breaks included
    std::vector<std::int64_t> blockStarts_;  // sums of those before, as far as summed
    // The line starts of the blocks asked of last: the caret's, the end's...
    struct Cached {
        int block = -1;
        std::vector<std::int64_t> starts;
    };
    std::array<Cached, 4> cached_;
    std::size_t nextCached_ = 0;
};

}  // namespace accessible
