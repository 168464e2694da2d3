// SPDX-License-Identifier: MIT
#pragma once
// Every byte a code, CR and LF too, for round trips that give back the very
// bytes: codes in lines of a fixed count (or a C array, as xxd -i writes
// one), and codes read back wherever they stand.

#include "cli/job.h"
#include "cli/stream.h"

#include <memory>
#include <string>

namespace cli {

class RawEncodeStream : public Stream {
public:
    explicit RawEncodeStream(const Job& job);

    std::string_view start(const QByteArray& name) override;
    char* piece() override { return in_.get(); }
    std::string_view convert(std::size_t size) override;
    std::string_view finish() override;

    // The name xxd -i gives the array of a file named `name` as given:
    // every byte but an ASCII letter or digit as "_", and "__" in front of
    // a leading digit.
    static std::string ArrayName(const QByteArray& name);

private:
    convert::CodeLines lines_;
    bool cArray_;
    QByteArray arrayName_;
    std::string lineBreak_;
    std::string name_;  // of the array being written
    std::uint64_t count_ = 0;  // its bytes so far
    std::unique_ptr<char[]> in_;
    // Not filled in advance: only the pages written to take memory, which
    // matters where long prefixes or separators make the room large.
    std::unique_ptr<char[]> out_;
    std::string around_;  // what start and finish give
};

class RawDecodeStream : public Stream {
public:
    explicit RawDecodeStream(const Job& job);

    char* piece() override { return in_.get(); }
    std::string_view convert(std::size_t size) override;
    std::string_view finish() override;
    convert::Skipped takeSkipped() override;

private:
    convert::CodeReader reader_;
    std::unique_ptr<char[]> in_;
    std::unique_ptr<char[]> out_;
};

}  // namespace cli
