// SPDX-License-Identifier: MIT
#include "platform/filedialog.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QStringList>
#include <QStyle>

namespace {

// Icons and types from names and file kinds alone. Qt's own provider asks
// the MIME database, which reads a file's first bytes when its name says
// nothing; reading a file of /proc such as /proc/kmsg waits for ever, and a
// file listed in a folder is never the user's business to open.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override
    {
        QStyle* style = QApplication::style();
        switch (type) {
        case Computer:
            return style->standardIcon(QStyle::SP_ComputerIcon);
        case Desktop:
            return style->standardIcon(QStyle::SP_DesktopIcon);
        case Trashcan:
            return style->standardIcon(QStyle::SP_TrashIcon);
        case Network:
            return style->standardIcon(QStyle::SP_DriveNetIcon);
        case Drive:
            return style->standardIcon(QStyle::SP_DriveHDIcon);
        case Folder:
            return style->standardIcon(QStyle::SP_DirIcon);
        case File:
            break;
        }
        return style->standardIcon(QStyle::SP_FileIcon);
    }

    // QFileInfo answers from the stat the model made; nothing is opened.
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }

    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QCoreApplication::translate("QAbstractFileIconProvider", "Folder");
        if (!info.isFile())
            return QCoreApplication::translate("QAbstractFileIconProvider", "File");
        // By the name only: this never opens the file.
        const QList<QMimeType> byName = mimes_.mimeTypesForFileName(info.fileName());
        if (!byName.isEmpty())
            return byName.first().comment();
        return QCoreApplication::translate("QAbstractFileIconProvider", "File");
    }

private:
    QMimeDatabase mimes_;
};

// "desc|pat|desc|pat" -> {"desc (pat)", "desc (pat)"}.
QStringList NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
    return entries;
}

// "*.*" means every file, as on the system the filter comes from; to Qt it
// would mean only names holding a dot.
void WidenAllFilesPattern(QFileDialog& dialog)
{
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model)
        return;
    QStringList patterns = model->nameFilters();
    if (!patterns.contains(QStringLiteral("*.*")))
        return;
    patterns.replaceInStrings(QStringLiteral("*.*"), QStringLiteral("*"));
    model->setNameFilters(patterns);
}

}  // namespace

FileDialog::FileDialog(Kind kind, QWidget* parent)
    : kind_(kind)
    , parent_(parent)
{
}

void FileDialog::setFilter(const QString& filter)
{
    filter_ = filter;
}

QString FileDialog::filter() const
{
    return filter_;
}

QString FileDialog::fileName() const
{
    return fileName_;
}

int FileDialog::filterIndex() const
{
    return filterIndex_;
}

bool FileDialog::execute()
{
    // Outlives the dialog, which does not own it.
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    if (kind_ == Kind::Open) {
        dialog.setObjectName(QStringLiteral("openDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setObjectName(QStringLiteral("saveDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(QString());
    }

    const QStringList entries = NameFilters(filter_);
    if (!entries.isEmpty())
        dialog.setNameFilters(entries);

    // Always set explicitly, so that whatever Qt keeps of its own dialog
    // history has no say in where the dialog opens.
    if (fileName_.isEmpty()) {
        dialog.setDirectory(QDir::currentPath());
    } else {
        const QFileInfo info(fileName_);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(fileName_);
    }
    if (filterIndex_ >= 0 && filterIndex_ < entries.size())
        dialog.selectNameFilter(entries[filterIndex_]);
    WidenAllFilesPattern(dialog);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog] { WidenAllFilesPattern(dialog); });

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName_ = chosen.first();
    const qsizetype index = entries.indexOf(dialog.selectedNameFilter());
    filterIndex_ = index >= 0 ? int(index) : 0;
    return true;
}
