#pragma once
// The codes of the input pane's lines, made on demand. The output pane shows
// this source in immediate mode, so a keystroke costs the lines in sight, not
// the whole input: every line is encoded from what the input pane holds at
// the moment it is drawn, copied or saved.

#include "convert/convert.h"
#include "platform/outputpane.h"

class InputPane;

class EncodedInput : public LineSource {
public:
    EncodedInput(const InputPane& input, convert::Radix radix);

    void setRadix(convert::Radix radix);
    convert::Radix radix() const;

    int lineCount() const override;
    std::string line(int index) const override;
    std::size_t maxLineLength() const override;
    void forEachLine(const std::function<void(std::string_view)>& visit) const override;

private:
    const InputPane& input_;
    convert::Radix radix_;
};
