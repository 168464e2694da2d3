// SPDX-License-Identifier: MIT
#include "files/title.h"

#include <QVariant>
#include <QWidget>

namespace files {

namespace {

const char DocumentProperty[] = "charcodesDocument";

}  // namespace

bool NamesAsciiDocument(const QString& title)
{
    return title.size() > AsciiExtension.size()
        && title.endsWith(AsciiExtension, Qt::CaseSensitive);
}

void SetDocumentTitle(QWidget* window, const FileName& name)
{
    window->setProperty(DocumentProperty, name.local());
    window->setWindowTitle(name.shown());
}

FileName TitleFileName(const QWidget& window)
{
    const QString title = window.windowTitle();
    const FileName kept = FileName::fromLocal(window.property(DocumentProperty).toByteArray());
    return kept.shown() == title ? kept : FileName::fromShown(title);
}

}  // namespace files
