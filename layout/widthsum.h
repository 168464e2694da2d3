// SPDX-License-Identifier: MIT
#pragma once
// Sums of a table of the 256 bytes over runs of bytes: the one loop that
// reads every byte of a text to measure it. Where the processor looks up 64
// bytes in a table of 256 in one step, each entry is split into its bytes
// and every byte of them summed 64 at a time; elsewhere, byte by byte. Both
// give the same sums, exactly, in any order.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class WidthSum {
public:
    using Table = std::array<std::int64_t, 256>;
    // Bytewise: the byte-by-byte loop even where the wide one could run, so
    // that the two can be set side by side.
    enum class Kernel { Best, Bytewise };

    explicit WidthSum(const Table& table = {}, Kernel kernel = Kernel::Best);

    const Table& table() const { return table_; }
    std::int64_t operator[](unsigned char byte) const { return table_[byte]; }
    // Whether the wide loop runs.
    bool wide() const { return planes_ > 0; }

    // The sum over `bytes`.
    std::int64_t operator()(std::string_view bytes) const;

    // The sums of lines that end at '\n', which adds nothing: `open` is the
    // sum so far of the line `bytes` begin in; the sum of each line that
    // ends in them is appended to `ended`, and `open` becomes the sum of
    // the line still open at their end. With a `stop` byte (not '\n'), a
    // run that holds one is not summed: false, and nothing changed.
    bool sumLines(std::string_view bytes, std::int64_t& open, std::vector<std::int64_t>& ended,
        int stop = -1) const;

private:
    static constexpr int MaxPlanes = 4;

    Table table_;
    // planes_ bytes of every entry, the k-th byte of them shift_[k] bits up.
    int planes_ = 0;
    std::array<std::array<std::uint8_t, 256>, MaxPlanes> plane_ {};
    std::array<int, MaxPlanes> shift_ {};
};
