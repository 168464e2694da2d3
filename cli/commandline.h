// SPDX-License-Identifier: MIT
#pragma once
// The command line: `charcodes [FILE...]` opens the first FILE at start, as
// Open does; --help and --version print and end the program; --encode and
// --decode run the converter instead of the window. It is read before the
// application object exists, so that none of those needs a display.

#include "cli/job.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse, Convert };

    Action action = Action::Run;
    // The first file named, empty when none is; as given, in the bytes of
    // the system's file names, and as text.
    QByteArray localFile;
    QString file;
    // What Convert does.
    cli::Job job;
    // What ShowHelp, ShowVersion (on standard output) and Refuse (on
    // standard error) print.
    QString message;
};

// `arguments` as main() gets them, the program's own path first.
CommandLine ParseCommandLine(const QByteArrayList& arguments);
QByteArrayList Arguments(int argc, char** argv);

// Prints what a command line that does not run the window asks for, and
// returns the program's exit status: 0, or 2 for a command line refused.
int Answer(const CommandLine& command);
