// SPDX-License-Identifier: MIT
#include "disk/asciiformat.h"

#include "services/fileerror.h"
#include "text/linesource.h"

#include <QIODevice>

#include <algorithm>
#include <string>

namespace files {

namespace {

class ChunkWriter {
public:
    ChunkWriter(QIODevice& device, std::size_t size)
        : device_(device)
        , size_(std::max<std::size_t>(size, 1))
    {
    }

    std::string& buffer() { return buffer_; }
    void reserve(std::size_t room) { buffer_.reserve(room); }

    void flushIfFull()
    {
        if (buffer_.size() >= size_)
            flush();
    }

    void flush()
    {
        // The text of a failure would never be shown: the save tells the
        // user itself, naming the file, so the error carries none.
        if (!buffer_.empty()
            && device_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
            throw FileError(QString());
        buffer_.clear();
    }

private:
    QIODevice& device_;
    const std::size_t size_;
    std::string buffer_;
};

}  // namespace

void SaveToFile(const LineSource& lines, QIODevice& device)
{
    SaveToFile(lines, device, AsciiWriteSize);
}

void SaveToFile(const LineSource& lines, QIODevice& device, std::size_t writeSize)
{
    ChunkWriter writer(device, writeSize);
    std::string& buffer = writer.buffer();
    std::size_t longestUnit = 1;
    for (int u = 0; u < 256; ++u)
        longestUnit = std::max(longestUnit, lines.unitText((unsigned char)u).size());
    // Units read at a time, so that one piece of text is at most half a write.
    const std::int64_t piece = std::int64_t(std::max<std::size_t>(writeSize / 2 / longestUnit, 1));
    writer.reserve(writeSize + std::size_t(piece) * longestUnit + 2);

    if (lines.maxUnitCount() <= piece) {
        // Each line whole, as the source walks them fastest.
        lines.forEachText([&](std::string_view text) {
            buffer.append(text);
            buffer.append("\r\n", 2);
            writer.flushIfFull();
        });
    } else {
        const int count = lines.lineCount();
        for (int i = 0; i < count; ++i) {
            const std::int64_t units = lines.unitCount(i);
            for (std::int64_t from = 0; from < units; from += piece) {
                lines.appendText(i, from, std::min(piece, units - from), buffer);
                writer.flushIfFull();
            }
            buffer.append("\r\n", 2);
            writer.flushIfFull();
        }
    }
    writer.flush();
}

long long ApproximateSavedSize(const LineSource& lines)
{
    double unitText = 0;
    for (int u = 0; u < 256; ++u)
        unitText += double(lines.unitText((unsigned char)u).size());
    unitText /= 256;
    double units = 0;
    const auto count = lines.lineCount();
    for (std::remove_const_t<decltype(count)> i = 0; i < count; ++i)
        units += double(lines.unitCount(i));
    return (long long)(units * unitText) + 2 * (long long)count;
}

}  // namespace files
