#pragma once
// Internal: the encoder's lookup table, shared by the text forms.

#include "convert/convert.h"

#include <array>
#include <cstdint>

namespace convert::detail {

// A space followed by the code text of one byte. The text is padded to 16
// bytes so the hot loop can copy a whole entry with one fixed-size store.
struct Form {
    char text[16];
    std::uint8_t length;
};

using FormTable = std::array<Form, 256>;

const FormTable& Forms(Radix radix);

}  // namespace convert::detail
