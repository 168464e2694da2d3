// SPDX-License-Identifier: MIT
#pragma once
// What a command line asks of the converter: codes of text, or text of codes,
// from files or standard input, to standard output or a file.

#include "convert/convert.h"
#include "convert/rawcodes.h"

#include <QByteArray>
#include <QByteArrayList>

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

struct Job {
    enum class Direction { Encode, Decode };

    Direction direction = Direction::Encode;
    // The radix of the window's lines; `base` says the same, and may also
    // be Oct, which only the notations below write and read.
    convert::Radix radix = convert::Radix::Dec;
    convert::Base base = convert::Base::Dec;
    // Every byte is a code, CR and LF too: encoding writes `width` codes to
    // a line, decoding reads codes wherever they stand and writes just their
    // bytes.
    bool raw = false;
    std::size_t width = 16;
    // How each code is written: hex letters in lower case, a prefix before
    // it, and between two codes of a line (raw only) a separator.
    bool lowerCase = false;
    std::string prefix;
    std::string separator = " ";
    // Each file as a C array, as xxd -i writes one: named after the file as
    // given, or `arrayName` when it is not empty.
    bool cArray = false;
    QByteArray arrayName;
    // The bytes of each file that are encoded: from `skip` on, at most
    // `length` of them.
    std::uint64_t skip = 0;
    std::optional<std::uint64_t> length;
    // LF after every line instead of CR LF.
    bool lf = false;
    // Encoding reads each file as UTF-8 text and takes the codes of its
    // characters in Windows-1251, as the window's UTF-8 bar shows them.
    bool fromUtf8 = false;
    // The files to read, as the system names them; "-" and none at all stand
    // for standard input.
    QByteArrayList inputs;
    // The file to save to, as the system names it; empty for standard output.
    QByteArray output;
};

// Runs the job without any window and returns the program's exit status: 0;
// 1 when a file could not be read or the output not written; 2 when --skip
// goes past the end of a file (then -o is not written); 3 when -o wrote its
// file but the system could not say it is on disk; 4 when a decode passed
// over what it could not read as codes, its output written all the same.
// Each is said in one line on standard error. A broken pipe on
// standard output ends the program quietly by SIGPIPE, as it ends cat.
int Run(const Job& job);

}  // namespace cli
