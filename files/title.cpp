#include "files/title.h"

namespace files {

bool NamesAsciiDocument(const QString& title)
{
    static const QString extension = QStringLiteral(".ASCII");
    return title.size() > extension.size() && title.endsWith(extension, Qt::CaseSensitive);
}

}  // namespace files
