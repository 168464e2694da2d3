#include "files/writefile.h"

#include "platform/busycursor.h"
#include "platform/fileerror.h"
#include "platform/outputpane.h"

#include <QSaveFile>

namespace files {

bool WriteOutputFile(const OutputPane& pane, const QString& path)
{
    BusyCursor busy;
    // QSaveFile follows symbolic links, keeps the old file's permissions and
    // refuses a target that exists but is not writable or is a folder.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    try {
        pane.SaveToFile(file);
    } catch (const FileError&) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace files
