#include "window/encodedinput.h"

#include "platform/cp1251.h"
#include "platform/inputpane.h"

#include <vector>

EncodedInput::EncodedInput(const InputPane& input, convert::Radix radix)
    : input_(input), radix_(radix) {}

void EncodedInput::setRadix(convert::Radix radix) { radix_ = radix; }

convert::Radix EncodedInput::radix() const { return radix_; }

int EncodedInput::lineCount() const { return input_.lines().count(); }

std::string EncodedInput::line(int index) const
{
    std::string codes;
    convert::EncodeLine(input_.lines().line(index), radix_, codes);
    return codes;
}

std::size_t EncodedInput::maxLineLength() const
{
    return std::size_t(input_.maxLineLength()) * convert::MaxCodeLength(radix_);
}

void EncodedInput::forEachLine(const std::function<void(std::string_view)>& visit) const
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
