// SPDX-License-Identifier: MIT
#include "files/title.h"

#include <QWidget>

namespace files {

bool NamesAsciiDocument(const QString& title)
{
    // "a.ASCII" passes with seven characters; a bare ".ASCII" fails the size test.
    return title.size() > AsciiExtension.size()
        && title.endsWith(AsciiExtension, Qt::CaseSensitive);
}

void SetDocumentTitle(QWidget* window, FileNameBuffer& names)
{
    // Kept together with the title, so that TitleFileName can later match the two.
    names.keepTitled();
    window->setWindowTitle(names.shown());
}

disk::FileName TitleFileName(const QWidget& window, const FileNameBuffer& names)
{
    const QString title = window.windowTitle();
    const disk::FileName& kept = names.titled();
    // Going back through the title's text would lose bytes that are not UTF-8.
    return kept.shown() == title ? kept : disk::FileName::fromShown(title);
}

}  // namespace files
