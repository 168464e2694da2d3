// SPDX-License-Identifier: MIT
// The file dialogs, answered from the event loop through their real widgets:
// where they open, what they remember, what they accept.
#include "modalscript.h"
#include "testmain.h"

#include "services/filedialog.h"
#include "window/startup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QString Filter = QStringLiteral("Файлы ASCII|*.ASCII|Все файлы|*.*");
const QStringList Entries {
    QStringLiteral("Файлы ASCII (*.ASCII)"), QStringLiteral("Все файлы (*.*)")};

// What the dialog showed when it opened, and what the user then did.
struct Script {
    int filterSteps = 0;  // Down presses in the file-type box
    QString typed;  // typed into the name box
    bool cancel = false;
    bool listNames = false;  // wait for the folder listing and note its names
    int readRows = 0;  // wait for this many rows of the list and note them as the user reads them

    bool seen = false;
    QString objectName;
    QString directory;
    QString nameText;
    QString nameFilter;
    QStringList nameFilters;
    QStringList listed;
    QStringList rows;  // "name|size|type|date"
    QStringList headers;
    int modalsAfterAccept = 0;
};

void ReadColumns(QFileDialog* dialog, Script& script);

void ListNames(QFileDialog* dialog, Script& script);

// Notes what the dialog shows and does what `script` says, through the
// dialog's own widgets.
void Answer(QFileDialog* dialog, Script& script)
{
    script.seen = true;
    script.objectName = dialog->objectName();
    script.directory = dialog->directory().absolutePath();
    script.nameFilter = dialog->selectedNameFilter();
    script.nameFilters = dialog->nameFilters();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (!name || !types)
        qFatal("the file dialog's own widgets are not there");
    script.nameText = name->text();
    for (int i = 0; i < script.filterSteps; ++i)
        QTest::keyClick(types, Qt::Key_Down);
    if (script.listNames)
        ListNames(dialog, script);
    if (script.readRows > 0)
        ReadColumns(dialog, script);
    if (script.cancel) {
        QTest::keyClick(name, Qt::Key_Escape);
        return;
    }
    // Put in at once, as pasted: typed key by key, a leading "/" would
    // take the dialog to the root folder at once.
    name->setText(script.typed);
    QTest::keyClick(name, Qt::Key_Return);
    if (dialog->isVisible()) {
        qWarning("the dialog did not take the name %s", qPrintable(script.typed));
        dialog->reject();
        return;
    }
    // An overwrite question would be a second modal window.
    QTest::qWait(20);
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != dialog)
        ++script.modalsAfterAccept;
}

void ListNames(QFileDialog* dialog, Script& script)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    const QModelIndex root = model->index(dialog->directory().absolutePath());
    if (!QTest::qWaitFor([&] { return model->rowCount(root) > 0; }, 3000))
        qWarning("the folder was not listed");
    // The types come from a thread of the model's own; wait for them,
    // for they are what once made it read files.
    const bool typed = QTest::qWaitFor(
        [&] {
            for (int r = 0; r < model->rowCount(root); ++r)
                if (model->index(r, 2, root).data().toString().isEmpty())
                    return false;
            return true;
        },
        3000);
    if (!typed)
        qWarning("the types of the files did not come");
    QTest::qWait(50);
    for (int r = 0; r < model->rowCount(root); ++r) {
        const QModelIndex index = model->index(r, 0, root);
        if (!model->isDir(index) && (model->flags(index) & Qt::ItemIsEnabled))
            script.listed << index.data().toString();
    }
}

// The rows of the list through the view's own model, as they are drawn.
void ReadColumns(QFileDialog* dialog, Script& script)
{
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        qFatal("the file dialog's list is not there");
    QAbstractItemModel* model = view->model();
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << model->index(r, c, view->rootIndex()).data().toString();
        return cells;
    };
    const bool ready = QTest::qWaitFor(
        [&] {
            // The folder shown once listed, and every type come.
            const int n = model->rowCount(view->rootIndex());
            if (view->rootIndex().data(QFileSystemModel::FilePathRole).toString()
                != dialog->directory().absolutePath())
                return false;
            for (int r = 0; r < n; ++r)
                if (row(r)[2].isEmpty())
                    return false;
            return n >= script.readRows;
        },
        3000);
    if (!ready)
        qWarning("the folder was not listed with its types");
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
        script.rows << row(r).join(u'|');
    script.rows.sort();
    for (int c = 0; c < 4; ++c)
        script.headers << model->headerData(c, Qt::Horizontal).toString();
}

// Runs this program again with `arguments` and waits at most `seconds` for
// it; the exit status, or -1 when it had to be killed or died.
int RunChild(const QStringList& arguments, int seconds)
{
    std::vector<QByteArray> encoded {QByteArray("/proc/self/exe")};
    for (const QString& argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    int status = 0;
    for (int waited = 0; waited < seconds * 50; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    std::fprintf(stderr, "the dialog did not finish in %d s\n", seconds);
    return -1;
}

bool Run(FileDialog& dialog, Script& script)
{
    ModalScript modal;
    modal.answerFile([&script](QFileDialog* shown) { Answer(shown, script); });
    const bool ok = dialog.execute();
    if (!script.seen)
        qWarning("no dialog was shown");
    if (!modal.finished())
        qWarning("%s", qPrintable(modal.problems()));
    return ok;
}

void Touch(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
}

}  // namespace

class FileDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensAtWorkingFolderWithFirstEntry();
    void remembersPathAndEntryAndKeepsThemOnCancel();
    void openAcceptsMissingName();
    void saveNeitherAsksNorAddsExtension();
    void allFilesEntryListsNamesWithoutDot();
    void qtHistoryDoesNotMoveAFreshDialog();
    void listReadsInRussian();
    void sizesAtTheirEdges();
    void listingOpensNoFile_data();
    void listingOpensNoFile();

private:
    std::unique_ptr<QTemporaryDir> dirHolder_;
    QTemporaryDir& dir() { return *dirHolder_; }
    QString previousCwd_;
};

void FileDialogTest::init()
{
    dirHolder_ = std::make_unique<QTemporaryDir>();
    previousCwd_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir().path()));
}

void FileDialogTest::cleanup()
{
    QDir::setCurrent(previousCwd_);
    dirHolder_.reset();
}

void FileDialogTest::opensAtWorkingFolderWithFirstEntry()
{
    FileDialog dialog(FileDialog::Kind::Open, nullptr);
    dialog.setFilter(Filter);
    Script script;
    script.cancel = true;
    QVERIFY(!Run(dialog, script));
    QCOMPARE(script.objectName, QStringLiteral("openDialog"));
    QCOMPARE(script.directory, QDir(dir().path()).absolutePath());
    QCOMPARE(script.nameFilters, Entries);
    QCOMPARE(script.nameFilter, Entries[0]);
    QCOMPARE(script.nameText, QString());
    QCOMPARE(dialog.fileName(), QString());
    QCOMPARE(dialog.filterIndex(), 0);
}

void FileDialogTest::remembersPathAndEntryAndKeepsThemOnCancel()
{
    QDir(dir().path()).mkdir("sub");
    const QString chosen = dir().filePath("sub/notes.txt");
    Touch(chosen);
    FileDialog dialog(FileDialog::Kind::Open, nullptr);
    dialog.setFilter(Filter);

    Script first;
    first.filterSteps = 1;
    first.typed = chosen;
    QVERIFY(Run(dialog, first));
    QCOMPARE(dialog.fileName(), chosen);
    QCOMPARE(dialog.filterIndex(), 1);

    for (int round = 0; round < 2; ++round) {  // a cancel changes nothing
        Script again;
        again.cancel = true;
        QVERIFY(!Run(dialog, again));
        QCOMPARE(again.directory, QDir(dir().filePath("sub")).absolutePath());
        QCOMPARE(again.nameText, QStringLiteral("notes.txt"));
        QCOMPARE(again.nameFilter, Entries[1]);
        QCOMPARE(dialog.fileName(), chosen);
        QCOMPARE(dialog.filterIndex(), 1);
    }
}

void FileDialogTest::openAcceptsMissingName()
{
    FileDialog dialog(FileDialog::Kind::Open, nullptr);
    dialog.setFilter(Filter);
    Script script;
    script.typed = QStringLiteral("no such file");
    QVERIFY(Run(dialog, script));
    QCOMPARE(dialog.fileName(), dir().filePath("no such file"));
}

void FileDialogTest::saveNeitherAsksNorAddsExtension()
{
    Touch(dir().filePath("doc"));
    FileDialog dialog(FileDialog::Kind::Save, nullptr);
    dialog.setFilter(Filter);
    Script script;
    script.typed = QStringLiteral("doc");
    QVERIFY(Run(dialog, script));
    QCOMPARE(script.objectName, QStringLiteral("saveDialog"));
    QCOMPARE(script.modalsAfterAccept, 0);
    QCOMPARE(dialog.fileName(), dir().filePath("doc"));
}

// "*.*" stands for every file, names without a dot included.
void FileDialogTest::allFilesEntryListsNamesWithoutDot()
{
    Touch(dir().filePath("noext"));
    Touch(dir().filePath("doc.ASCII"));
    FileDialog dialog(FileDialog::Kind::Open, nullptr);
    dialog.setFilter(Filter);

    Script ascii;
    ascii.cancel = true;
    ascii.listNames = true;
    Run(dialog, ascii);
    QCOMPARE(ascii.listed, QStringList {"doc.ASCII"});

    Script all;
    all.listNames = true;
    all.filterSteps = 1;
    all.typed = QStringLiteral("noext");
    QVERIFY(Run(dialog, all));
    all.listed.sort();
    QCOMPARE(all.listed, (QStringList {"doc.ASCII", "noext"}));

    // Opened again with that entry remembered, it lists the same.
    Script again;
    again.cancel = true;
    again.listNames = true;
    Run(dialog, again);
    again.listed.sort();
    QCOMPARE(again.listed, (QStringList {"doc.ASCII", "noext"}));
}

// Sizes at the edges of their words and units: the Russian word for a count
// of bytes by its last two digits (12 to 14 take "байт", 22 to 24 "байта"),
// and a kilobyte or a megabyte exactly in the larger unit.
void FileDialogTest::sizesAtTheirEdges()
{
    LoadQtTranslations(*qApp);
    const QList<QPair<qint64, QString>> sizes {{12, "12 байт"}, {14, "14 байт"}, {22, "22 байта"},
        {24, "24 байта"}, {112, "112 байт"}, {1023, QLocale().toString(1023) + " байта"},
        {1024, "1,0 КБ"}, {1024 * 1024, "1,0 МБ"}};
    for (const auto& [size, shown] : sizes) {
        QFile f(dir().filePath(QStringLiteral("f%1").arg(size, 8, 10, QChar('0'))));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size));
    }
    FileDialog dialog(FileDialog::Kind::Open, nullptr);
    dialog.setFilter(Filter);
    Script script;
    script.filterSteps = 1;  // every file
    script.readRows = int(sizes.size());
    script.cancel = true;
    Run(dialog, script);
    QCOMPARE(script.rows.size(), sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i)
        QCOMPARE(script.rows[i].section(u'|', 1, 1), sizes[i].second);
}

// Types, sizes, dates and headers are Russian whatever the system's locale;
// only the names are the files' own.
void FileDialogTest::listReadsInRussian()
{
    // As start-up does.
    LoadQtTranslations(*qApp);
    QVERIFY(QDir(dir().path()).mkdir("sub"));
    const auto write = [&](const char* name, int size) {
        QFile f(dir().filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(QByteArray(size, 'x')) == size);
    };
    write("three", 3);
    write("five.txt", 5);
    write("big.bin", 3000);
    FileDialog dialog(FileDialog::Kind::Open, nullptr);
    dialog.setFilter(Filter);
    Script script;
    script.filterSteps = 1;  // every file
    script.readRows = 4;
    script.cancel = true;
    Run(dialog, script);
    QCOMPARE(script.headers, (QStringList {"Имя", "Размер", "Тип", "Дата изменения"}));
    QCOMPARE(script.rows.size(), 4);
    QCOMPARE(script.rows[0].section(u'|', 0, 2),
        QStringLiteral("big.bin|2,9 КБ|") + script.rows[0].section(u'|', 2, 2));
    QCOMPARE(script.rows[1].section(u'|', 0, 1), QStringLiteral("five.txt|5 байт"));
    QCOMPARE(script.rows[2].section(u'|', 0, 2), QStringLiteral("sub||Папка"));
    QCOMPARE(script.rows[3].section(u'|', 0, 2), QStringLiteral("three|3 байта|Файл"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const QString& row : script.rows) {
        const QString read = row.section(u'|', 1);
        QVERIFY2(!read.contains(latin), qPrintable(row));
        QVERIFY2(!row.section(u'|', 3).isEmpty() || row.startsWith("sub"), qPrintable(row));
    }
}

// Qt keeps a history of its own file dialogs; a dialog of ours that has not
// been used yet still opens in the working folder.
void FileDialogTest::qtHistoryDoesNotMoveAFreshDialog()
{
    QDir(dir().path()).mkdir("elsewhere");
    {
        FileDialog used(FileDialog::Kind::Open, nullptr);
        used.setFilter(Filter);
        Script script;
        script.typed = dir().filePath("elsewhere/x");
        QVERIFY(Run(used, script));
    }
    FileDialog fresh(FileDialog::Kind::Open, nullptr);
    fresh.setFilter(Filter);
    Script script;
    script.cancel = true;
    Run(fresh, script);
    QCOMPARE(script.directory, QDir(dir().path()).absolutePath());
    QCOMPARE(script.nameText, QString());
}

void FileDialogTest::listingOpensNoFile_data()
{
    QTest::addColumn<QString>("folder");  // empty: a temporary one with tempting files
    QTest::newRow("FIFO and files whose names say nothing") << QString();
    // As root it holds /proc/kmsg, which blocks whoever reads it.
    QTest::newRow("/proc") << QStringLiteral("/proc");
}

// The folder is listed, with the types of its files, by the real dialog in a
// child process that must be done within a deadline; a FIFO or a file that
// blocks its reader then cannot hold the test up.
void FileDialogTest::listingOpensNoFile()
{
    QFETCH(QString, folder);
    if (folder.isEmpty()) {
        folder = dir().path();
        // Names that say nothing, over contents a sniffer would recognise.
        for (const auto& [name, content] : {std::pair {"data", "%PDF-1.4\n"},
                 std::pair {"script", "#!/bin/sh\n"}, std::pair {"notes.txt", "text\n"}}) {
            QFile file(dir().filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QVERIFY(mkfifo(QFile::encodeName(dir().filePath("pipe")).constData(), 0644) == 0);
        QVERIFY(QDir(dir().path()).mkdir("sub"));
    } else if (geteuid() != 0 || !QFile::exists("/proc/kmsg")) {
        QSKIP("/proc/kmsg blocks its reader only for root; not root here");
    }
    QCOMPARE(RunChild({QStringLiteral("--list-folder"), folder}, 30), 0);
}

// The child's side: lists `folder` in the open dialog with every file shown,
// and fails when anything in the folder was opened meanwhile.
int ListFolderChild(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    QApplication app(argc, argv);
    const QString folder = QFile::decodeName(argv[2]);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // In /proc every process opens files, and any open is seen; there only
    // the deadline counts.
    const bool watched = !folder.startsWith(QStringLiteral("/proc")) && watch >= 0
        && inotify_add_watch(watch, argv[2], IN_OPEN) >= 0;
    QDir::setCurrent(folder);
    FileDialog dialog(FileDialog::Kind::Open, nullptr);
    dialog.setFilter(Filter);
    Script script;
    script.filterSteps = 1;  // every file
    script.listNames = true;
    script.cancel = true;
    Run(dialog, script);
    if (!script.seen || script.listed.isEmpty()) {
        std::fprintf(stderr, "the folder was not listed\n");
        return 2;
    }
    QStringList opened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; watched && (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0)  // the folder itself has no name here
                opened << QFile::decodeName(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    if (!opened.isEmpty()) {
        std::fprintf(stderr, "listing the folder opened %s\n", qPrintable(opened.join(", ")));
        return 1;
    }
    return 0;
}

CHARCODES_TEST_MAIN_WITH_CHILD(FileDialogTest, "--list-folder", ListFolderChild)
#include "tst_filedialog.moc"
