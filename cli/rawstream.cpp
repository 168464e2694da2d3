// SPDX-License-Identifier: MIT
#include "cli/rawstream.h"

namespace cli {

namespace {

// The layout that lines_ writes, built from the job once; only a C array gets the two-space
// indent.
convert::Notation NotationOf(const Job& job)
{
    convert::Notation notation;
    notation.base = job.base;
    notation.lowerCase = job.lowerCase;
    notation.prefix = job.prefix;
    notation.separator = job.separator;
    notation.width = job.width;
    notation.lineBreak = job.lf ? "\n" : "\r\n";
    if (job.cArray)
        notation.indent = "  ";
    return notation;
}

}  // namespace

// Members are initialised in the order they are declared, so lines_ must stay ahead of out_, whose
// size comes from lines_.Room.
RawEncodeStream::RawEncodeStream(const Job& job)
    : lines_(NotationOf(job))
    , cArray_(job.cArray)
    , arrayName_(job.arrayName)
    , lineBreak_(job.lf ? "\n" : "\r\n")
    , in_(new char[PieceSize])
    , out_(new char[lines_.Room(PieceSize)])
{
}

// "2a-b.bin" becomes "__2a_b_bin". A letter of two UTF-8 bytes becomes "__", and an empty name
// stays empty.
std::string RawEncodeStream::ArrayName(const QByteArray& name)
{
    std::string array;
    if (!name.isEmpty() && name[0] >= '0' && name[0] <= '9')
        array = "__";
    for (const char c : name) {
        const bool alphanumeric =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        array += alphanumeric ? c : '_';
    }
    return array;
}

std::string_view RawEncodeStream::start(const QByteArray& name)
{
    // One stream serves every input of a run, so the count starts again with each.
    count_ = 0;
    if (!cArray_)
        return {};
    // A name given in the job wins over the input's own, and it too goes through ArrayName.
    name_ = ArrayName(!arrayName_.isEmpty() ? arrayName_
            : name == "-"                   ? QByteArrayLiteral("stdin")
                                            : name);
    around_ = "unsigned char " + name_ + "[] = {" + lineBreak_;
    return around_;
}

std::string_view RawEncodeStream::convert(std::size_t size)
{
    // Counts bytes taken in, not characters put out, since finish writes it as the array's length.
    count_ += size;
    char* const end =
        lines_.Put(reinterpret_cast<const unsigned char*>(in_.get()), size, out_.get());
    return {out_.get(), std::size_t(end - out_.get())};
}

std::string_view RawEncodeStream::finish()
{
    char* const end = lines_.End(out_.get());
    // Copied out of out_ so that the closing brace and the length can follow what End wrote.
    around_.assign(out_.get(), std::size_t(end - out_.get()));
    if (cArray_)
        around_ += "};" + lineBreak_ + "unsigned int " + name_ + "_len = " + std::to_string(count_)
            + ";" + lineBreak_;
    return around_;
}

RawDecodeStream::RawDecodeStream(const Job& job)
    : reader_(job.base)
    , in_(new char[PieceSize])
    , out_(new char[PieceSize + 1])
{
}

std::string_view RawDecodeStream::convert(std::size_t size)
{
    // reader_ lives on between calls, so a code cut by the end of a piece can go on in the next.
    char* const end = reader_.Read(in_.get(), size, out_.get());
    return {out_.get(), std::size_t(end - out_.get())};
}

std::string_view RawDecodeStream::finish()
{
    char* const end = reader_.End(out_.get());
    return {out_.get(), std::size_t(end - out_.get())};
}

convert::Skipped RawDecodeStream::takeSkipped()
{
    // Copied before Reset; ConvertFile asks for it after finish, once End has run.
    const convert::Skipped skipped = reader_.skipped();
    reader_.Reset();
    return skipped;
}

}  // namespace cli
