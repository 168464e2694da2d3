// SPDX-License-Identifier: MIT
#pragma once
// What a command line asks of the converter: codes of text, or text of codes,
// from files or standard input, to standard output or a file.

#include "convert/convert.h"

#include <QByteArray>
#include <QByteArrayList>

namespace cli {

struct Job {
    enum class Direction { Encode, Decode };

    Direction direction = Direction::Encode;
    convert::Radix radix = convert::Radix::Dec;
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

// Runs the job without any window and returns the program's exit status: 0,
// or 1 when a file could not be read or the output not written, each said in
// one line on standard error. A broken pipe on standard output ends the
// program quietly by SIGPIPE, as it ends cat.
int Run(const Job& job);

}  // namespace cli
