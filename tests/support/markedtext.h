// SPDX-License-Identifier: MIT
#pragma once
// An input pane's text with its caret and selection drawn in, for tables of
// edits: "|" is the caret and "^" the other end of the selection; line
// breaks are "\n".

#include <QByteArray>

class InputPane;

QByteArray Marked(const InputPane& pane);
// Gives the pane the marked text, as a load would, and its caret and
// selection.
void SetMarked(InputPane& pane, QByteArray marked);
