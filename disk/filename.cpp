// SPDX-License-Identifier: MIT
#include "disk/filename.h"

#include <QFile>

namespace files {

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
    return QFile::decodeName(local_);
}

}  // namespace files
