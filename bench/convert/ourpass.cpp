// SPDX-License-Identifier: MIT
#include "ourpass.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t Chunk = 1 << 20;

// Codes gather in one buffer that is written out a chunk at a time; lines are
// encoded straight into it, so its memory is never cleared or grown per line.
class NullSink {
public:
    NullSink()
        : fd_(::open("/dev/null", O_WRONLY))
        , buffer_(2 * Chunk)
    {
    }
    ~NullSink() { ::close(fd_); }
    void Add(std::string_view line, convert::Radix radix)
    {
        const std::size_t room = convert::EncodeRoom(line.size(), radix) + 1;
        if (used_ + room > buffer_.size()) {
            Flush();
            if (room > buffer_.size())
                buffer_.resize(room);
        }
        char* end = convert::EncodeLineTo(line, radix, buffer_.data() + used_);
        *end++ = '\n';
        used_ = std::size_t(end - buffer_.data());
        if (used_ >= Chunk)
            Flush();
    }
    void Flush()
    {
        written_ += ::write(fd_, buffer_.data(), used_);
        used_ = 0;
    }
    long long written() const { return written_; }

private:
    int fd_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    long long written_ = 0;
};

// The first `c` in [from, to), or `to`.
std::size_t Find(std::string_view text, char c, std::size_t from, std::size_t to)
{
    const void* found = std::memchr(text.data() + from, c, to - from);
    return found ? std::size_t(static_cast<const char*>(found) - text.data()) : to;
}

// Encodes the complete lines of `text` and returns the unfinished tail. CR LF,
// a lone CR and a lone LF each end a line.
std::string_view EncodeCompleteLines(
    std::string_view text, bool lastCr, convert::Radix radix, NullSink& sink)
{
    std::size_t start = 0;
    if (lastCr && !text.empty() && text[0] == '\n')
        start = 1;  // the LF of a CR LF split between two chunks
    std::size_t lf = Find(text, '\n', start, text.size());
    for (;;) {
        if (lf < start)  // kept between lines, so lone-CR text is not rescanned
            lf = Find(text, '\n', start, text.size());
        std::size_t end = Find(text, '\r', start, lf);
        if (end == text.size())
            break;
        sink.Add(text.substr(start, end - start), radix);
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return text.substr(start);
}

}  // namespace

long long EncodeFileToNull(const std::string& path, convert::Radix radix)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return -1;
    NullSink sink;
    std::string pending;  // the unfinished line carried over, then the chunk
    bool lastCr = false;
    for (;;) {
        const std::size_t kept = pending.size();
        pending.resize(kept + Chunk);
        const ssize_t got = ::read(fd, pending.data() + kept, Chunk);
        if (got <= 0) {
            pending.resize(kept);
            break;
        }
        pending.resize(kept + std::size_t(got));
        const std::string_view tail = EncodeCompleteLines(pending, lastCr, radix, sink);
        lastCr = pending.back() == '\r';
        pending.erase(0, pending.size() - tail.size());
    }
    ::close(fd);
    if (!pending.empty()) {
        sink.Add(pending, radix);
    }
    sink.Flush();
    return sink.written();
}
