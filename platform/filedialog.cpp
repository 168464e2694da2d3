#include "platform/filedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStringList>

namespace {

// "desc|pat|desc|pat" -> {"desc (pat)", "desc (pat)"}.
QStringList nameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
    return entries;
}

// "*.*" means every file, as on the system the filter comes from; to Qt it
// would mean only names holding a dot.
void widenAllFilesPattern(QFileDialog& dialog) {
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

FileDialog::FileDialog(Kind kind, QWidget* parent) : kind_(kind), parent_(parent) {}

void FileDialog::setFilter(const QString& filter) { filter_ = filter; }

QString FileDialog::filter() const { return filter_; }

QString FileDialog::fileName() const { return fileName_; }

int FileDialog::filterIndex() const { return filterIndex_; }

bool FileDialog::execute() {
    QFileDialog dialog(parent_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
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

    const QStringList entries = nameFilters(filter_);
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
    widenAllFilesPattern(dialog);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog] { widenAllFilesPattern(dialog); });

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
