// SPDX-License-Identifier: MIT
#include "services/filedialog.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QStringList>
#include <QStyle>

#include <iterator>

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
        // Qt's Russian has no words of its own for these two.
        if (info.isDir())
            return QStringLiteral("Папка");
        if (!info.isFile())
            return QStringLiteral("Файл");
        // By the name only: this never opens the file. The comment is in
        // the language of the default locale, which start-up makes Russian.
        const QList<QMimeType> byName = mimes_.mimeTypesForFileName(info.fileName());
        if (!byName.isEmpty())
            return byName.first().comment();
        return QStringLiteral("Файл");
    }

private:
    QMimeDatabase mimes_;
};

// A size as the list shows it, in Russian: bytes up to a kilobyte, then
// kilobytes, megabytes... of 1024, with one decimal.
QString SizeText(qint64 bytes)
{
    if (bytes < 1024) {
        const qint64 last = bytes % 10, lastTwo = bytes % 100;
        const bool few = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
        return QLocale().toString(bytes)
            + (few ? QStringLiteral(" байта") : QStringLiteral(" байт"));
    }
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ", "ПБ"};
    double value = double(bytes);
    int unit = -1;
    while (value >= 1024 && unit + 1 < int(std::size(units))) {
        value /= 1024;
        ++unit;
    }
    return QLocale().toString(value, 'f', 1) + u' ' + QString::fromUtf8(units[unit]);
}

// The columns of the list as the user reads them, whatever the system's
// locale: Qt writes sizes and dates in the system's language, and the
// headers only in the language of an installed translation.
class RussianColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files && (index.column() == 1 || index.column() == 3)) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 1)
                return files->isDir(source) ? QString() : SizeText(files->size(source));
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const names[] = {"Имя", "Размер", "Тип", "Дата изменения"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < int(std::size(names)))
            return QString::fromUtf8(names[section]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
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
    dialog.setProxyModel(new RussianColumns(&dialog));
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
