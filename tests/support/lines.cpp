// SPDX-License-Identifier: MIT
#include "lines.h"

#include "platform/linelist.h"

std::vector<std::string> ReadLines(const LineList& lines)
{
    std::vector<std::string> result;
    const int count = lines.count();
    for (int i = 0; i < count; ++i)
        result.push_back(lines.line(i));
    return result;
}

QByteArray Shown(const std::vector<std::string>& lines)
{
    QByteArray text = QByteArray::number(qsizetype(lines.size())) + " lines";
    for (const std::string& line : lines)
        text += "\n[" + QByteArray::fromStdString(line).toPercentEncoding(" ") + "]";
    return text;
}
