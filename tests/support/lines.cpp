// SPDX-License-Identifier: MIT
#include "lines.h"

#include "panes/linelist.h"

// Brackets and percent-encodes each line, so empty lines, trailing spaces and control bytes can be
// seen.
QByteArray Shown(const std::vector<std::string>& lines)
{
    QByteArray text = QByteArray::number(qsizetype(lines.size())) + " lines";
    for (const std::string& line : lines)
        text += "\n[" + QByteArray::fromStdString(line).toPercentEncoding(" ") + "]";
    return text;
}
