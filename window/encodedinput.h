// SPDX-License-Identifier: MIT
#pragma once
// The codes of the input text's lines, made on demand. The output pane shows
// this source in immediate mode, so a keystroke costs the lines in sight, not
// the whole input: each input byte is a unit that reads as a space and its
// code, and only the units in sight are read from the text and encoded. The
// text's reports of the lines it replaced reach the output pane through here.

#include "convert/convert.h"
#include "text/linesource.h"
#include "text/textdocument.h"

#include <array>
#include <string>

class EncodedInput : public LineSource, private TextDocument::Listener {
public:
    EncodedInput(const TextDocument& input, convert::Radix radix);
    ~EncodedInput() override;

    // A new radix changes every code, and tells the output pane so.
    void setRadix(convert::Radix radix);
    convert::Radix radix() const;

    int lineCount() const override;
    std::int64_t unitCount(int index) const override;
    std::int64_t maxUnitCount() const override;
    void readUnits(
        int index, std::int64_t from, std::int64_t count, std::string& out) const override;
    std::string_view unitText(unsigned char unit) const override;
    void appendText(
        int index, std::int64_t from, std::int64_t count, std::string& out) const override;
    std::vector<StoredRun> storedLines(std::int64_t piece) const override;
    void forEachText(const std::function<void(std::string_view)>& visit) const override;
    int appendSavedLines(int first, std::string& out, std::size_t atLeast) const override;

private:
    void textEdited(const TextDocument& input, const TextDocument::Edit& edit) override;
    void textReset(const TextDocument& input, Line oldLines, bool cleared) override;

    const TextDocument& input_;
    convert::Radix radix_;
    std::array<std::string, 256> codes_;  // a space and the code of each byte
};
