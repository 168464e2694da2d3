// SPDX-License-Identifier: MIT
#include "disk/filename.h"

#include <QFile>

namespace disk {

FileName FileName::fromLocal(const QByteArray& local)
{
    FileName name;
    name.local_ = local;
    return name;
}

FileName FileName::fromShown(const QString& path)
{
    return fromLocal(QFile::encodeName(path));
}

QString FileName::shown() const
{
    const QString text = QFile::decodeName(local_);
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t point = c.unicode();
        if (point >= 0x20 && (point < 0x7F || point >= 0xA0)) {
            shown += c;
            continue;
        }
        // Written as the converter writes the bytes of a name: a control
        // character of two bytes in UTF-8 as both.
        if (point >= 0x80)
            shown += QStringLiteral("\\xc2");
        shown += QStringLiteral("\\x%1").arg(uint(point), 2, 16, QChar(u'0'));
    }
    return shown;
}

}  // namespace disk
