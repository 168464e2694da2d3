#include "files/probe.h"

#include <QFile>
#include <QFileInfo>

namespace files {

bool ProbeRead(const QString& path, QFile& probe)
{
    probe.close();
    probe.setFileName(path);
    // A folder opens for reading on some systems but holds no text to load.
    if (QFileInfo(path).isDir())
        return false;
    return probe.open(QIODevice::ReadOnly);
}

}  // namespace files
