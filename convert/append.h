// SPDX-License-Identifier: MIT
#pragma once
// Internal: writing straight into the end of a std::string.

#include <cstddef>
#include <string>

namespace convert::detail {

// Appends what `fill(char* dst)` writes, at most `room` bytes; `fill` returns
// the end of what it wrote. Where the library has resize_and_overwrite the new
// room is not zero-filled first, which on large lines costs as much as the
// conversion itself.
template<class Fill>
void AppendWritten(std::string& out, std::size_t room, Fill fill)
{
    const std::size_t start = out.size();
#if defined(__cpp_lib_string_resize_and_overwrite)
    out.resize_and_overwrite(start + room,
        [&](char* data, std::size_t) { return std::size_t(fill(data + start) - data); });
#else
    out.resize(start + room);
    char* const data = out.data();
    out.resize(std::size_t(fill(data + start) - data));
#endif
}

}  // namespace convert::detail
