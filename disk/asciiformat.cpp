// SPDX-License-Identifier: MIT
#include "disk/asciiformat.h"

#include "services/fileerror.h"
#include "text/linesource.h"

#include <QIODevice>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace disk {

namespace {

// Pieces of the text on their way from the thread that makes them to the one
// that writes them: the next piece is made while the last one is written.
class Pieces {
public:
    explicit Pieces(std::size_t room)
    {
        for (std::string& piece : pieces_)
            piece.reserve(room);
        for (std::size_t i = 0; i < Count; ++i)
            free_.push_back(&pieces_[i]);
    }

    // The maker's side. Hands over a full piece and takes an empty one;
    // throws Stopped once the writer has given up.
    struct Stopped { };
    std::string* handOver(std::string* full)
    {
        std::unique_lock lock(mutex_);
        if (full)
            ready_.push_back(full);
        changed_.notify_all();
        changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
        if (stopped_)
            throw Stopped();
        std::string* next = free_.front();
        free_.pop_front();
        next->clear();
        return next;
    }
    void finish(std::string* last, std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex_);
        if (last && !last->empty())
            ready_.push_back(last);
        failure_ = failure;
        done_ = true;
        changed_.notify_all();
    }

    // The writer's side: the next full piece, or null at the end.
    std::string* next()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_ || !ready_.empty(); });
        if (ready_.empty()) {
            if (failure_)
                std::rethrow_exception(failure_);
            return nullptr;
        }
        std::string* piece = ready_.front();
        ready_.pop_front();
        return piece;
    }
    void written(std::string* piece)
    {
        const std::lock_guard lock(mutex_);
        free_.push_back(piece);
        changed_.notify_all();
    }
    void stop()
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    static constexpr std::size_t Count = 3;
    std::string pieces_[Count];
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string*> free_, ready_;
    bool stopped_ = false;
    bool done_ = false;
    std::exception_ptr failure_;
};

// Makes the text of every line, each followed by CR LF, and calls
// `full(buffer)` whenever the buffer holds a write's worth, which hands
// back the buffer to go on in.
template<typename Full>
void MakeText(const LineSource& lines, std::size_t writeSize, std::int64_t piece,
    std::string* buffer, const Full& full)
{
    if (lines.maxUnitCount() <= piece) {
        // Each line whole, many at a time, as the source walks them fastest.
        const int count = lines.lineCount();
        for (int line = 0; line < count;) {
            line = lines.appendSavedLines(line, *buffer, writeSize);
            if (buffer->size() >= writeSize)
                buffer = full(buffer);
        }
    } else {
        const int count = lines.lineCount();
        for (int i = 0; i < count; ++i) {
            const std::int64_t units = lines.unitCount(i);
            for (std::int64_t from = 0; from < units; from += piece) {
                lines.appendText(i, from, std::min(piece, units - from), *buffer);
                if (buffer->size() >= writeSize)
                    buffer = full(buffer);
            }
            buffer->append("\r\n", 2);
            if (buffer->size() >= writeSize)
                buffer = full(buffer);
        }
    }
    full(buffer);
}

void Write(QIODevice& device, const std::string& bytes)
{
    // The text of a failure would never be shown: the save tells the user
    // itself, naming the file, so the error carries none.
    if (!bytes.empty() && device.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw FileError(QString());
}

}  // namespace

void SaveToFile(const LineSource& lines, QIODevice& device)
{
    SaveToFile(lines, device, AsciiWriteSize);
}

void SaveToFile(const LineSource& lines, QIODevice& device, std::size_t writeSize)
{
    writeSize = std::max<std::size_t>(writeSize, 1);
    std::size_t longestUnit = 1;
    for (int u = 0; u < 256; ++u)
        longestUnit = std::max(longestUnit, lines.unitText((unsigned char)u).size());
    // Units read at a time, so that one piece of text is at most half a write.
    const std::int64_t piece = std::int64_t(std::max<std::size_t>(writeSize / 2 / longestUnit, 1));
    const std::size_t room = writeSize + std::size_t(piece) * longestUnit + 2;
    // Whatever the source works out lazily is worked out here, before
    // another thread reads it.
    lines.maxUnitCount();

    Pieces pieces(room);
    std::thread maker;
    try {
        maker = std::thread([&] {
            std::string* buffer = nullptr;
            std::exception_ptr failure;
            try {
                buffer = pieces.handOver(nullptr);
                MakeText(lines, writeSize, piece, buffer,
                    [&](std::string* full) { return buffer = pieces.handOver(full); });
                buffer = nullptr;
            } catch (const Pieces::Stopped&) {
                buffer = nullptr;
            } catch (...) {
                failure = std::current_exception();
            }
            pieces.finish(buffer, failure);
        });
    } catch (const std::system_error&) {
        // No thread to spare: made and written in turn.
        std::string buffer;
        buffer.reserve(room);
        MakeText(lines, writeSize, piece, &buffer, [&](std::string* full) {
            Write(device, *full);
            full->clear();
            return full;
        });
        return;
    }
    try {
        while (std::string* full = pieces.next()) {
            Write(device, *full);
            pieces.written(full);
        }
    } catch (...) {
        pieces.stop();
        maker.join();
        throw;
    }
    maker.join();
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

}  // namespace disk
