// SPDX-License-Identifier: MIT
#include "platform/linebreaks.h"

#include <cstring>

namespace {

// Finds the next CR or LF. Each of the two is looked for with memchr and
// remembered until passed, so the scan runs at memchr speed even though two
// bytes end a line.
class BreakFinder {
public:
    explicit BreakFinder(std::string_view bytes)
        : bytes_(bytes)
    {
    }

    // The offset of the first CR or LF at or after `from`, or the size.
    std::size_t next(std::size_t from)
    {
        if (!crValid_ || nextCr_ < from) {
            nextCr_ = find(from, '\r');
            crValid_ = true;
        }
        if (!lfValid_ || nextLf_ < from) {
            nextLf_ = find(from, '\n');
            lfValid_ = true;
        }
        return nextCr_ < nextLf_ ? nextCr_ : nextLf_;
    }

private:
    std::size_t find(std::size_t from, char c) const
    {
        const void* hit = std::memchr(bytes_.data() + from, c, bytes_.size() - from);
        return hit ? std::size_t(static_cast<const char*>(hit) - bytes_.data()) : bytes_.size();
    }

    std::string_view bytes_;
    std::size_t nextCr_ = 0;
    std::size_t nextLf_ = 0;
    bool crValid_ = false;
    bool lfValid_ = false;
};

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    BreakFinder finder(bytes);
    std::size_t p = 0;
    while (p < bytes.size()) {
        const std::size_t brk = finder.next(p);
        lines.push_back(bytes.substr(p, brk - p));
        if (brk == bytes.size())
            break;
        p = brk + 1;
        if (bytes[brk] == '\r' && p < bytes.size() && bytes[p] == '\n')
            ++p;
    }
    return lines;
}
