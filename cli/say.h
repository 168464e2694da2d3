// SPDX-License-Identifier: MIT
#pragma once
// The converter's one-line messages on standard error.

#include <QByteArray>
#include <QString>

namespace cli {

// `bytes` as text that a terminal shows as it is: valid UTF-8 stays, and every
// control byte, DEL and every byte that is no part of valid UTF-8 is written
// \xHH, so that an escape sequence in a name cannot act on the terminal.
QString Printable(const QByteArray& bytes);

// Why a call failed with `error` (an errno value), in Russian.
QString Reason(int error);

// Writes "charcodes: <text>" and a line break to standard error at once.
void Say(const QString& text);

}  // namespace cli
