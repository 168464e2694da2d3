// The file dialogs, answered from the event loop through their real widgets:
// where they open, what they remember, what they accept.
#include "platform/filedialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Each test fills in a Script and passes it to run(), which sets up a DialogAnswer and then blocks
// in the dialog's execute(). The answer's timer fires inside that call, notes the dialog's state
// in the Script and plays the user's steps, so that execute() can return. The test then compares
// the Script with what the FileDialog itself reports. The answer has to exist before execute() is
// called, because nothing after that call runs until the dialog closes.
const QString Filter = QStringLiteral("Файлы ASCII|*.ASCII|Все файлы|*.*");
// What the dialog should make of Filter: "name|pattern" pairs become "name (pattern)", in the same
// order, so filterIndex() 0 and 1 match these positions.
const QStringList Entries{QStringLiteral("Файлы ASCII (*.ASCII)"), QStringLiteral("Все файлы (*.*)")};

// What the dialog showed when it opened, and what the user then did.
struct Script {
    // Counted from the entry the dialog opens with: 1 goes from the first entry to the second, 0
    // keeps a remembered one.
    int filterSteps = 0;  // Down presses in the file-type box
    QString typed;        // typed into the name box
    bool cancel = false;
    bool listNames = false;  // wait for the folder listing and note its names

    // From here on DialogAnswer fills in the fields; the ones above are the test's orders.
    bool seen = false;
    QString objectName;
    QString directory;
    QString nameText;
    QString nameFilter;
    QStringList nameFilters;
    QStringList listed;
    int modalsAfterAccept = 0;
};

class DialogAnswer : public QObject {
public:
    // The timer cannot fire before an event loop runs, which here is the dialog's own. With this
    // object as its context, a pending poll is dropped when the answer is destroyed.
    explicit DialogAnswer(Script& script) : script_(script) {
        QTimer::singleShot(10, this, &DialogAnswer::poll);
    }

private:
    void poll() {
        // Null both when no modal window is up and when the one that is up is no QFileDialog;
        // either way the poll tries again.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // 300 tries 10 ms apart: about three seconds for the dialog to appear.
            if (++tries_ < 300)
                QTimer::singleShot(10, this, &DialogAnswer::poll);
            return;
        }
        answer(dialog);
    }

    void answer(QFileDialog* dialog) {
        // Noted before any key is sent, since the steps below change the entry and the name.
        script_.seen = true;
        script_.objectName = dialog->objectName();
        script_.directory = dialog->directory().absolutePath();
        script_.nameFilter = dialog->selectedNameFilter();
        script_.nameFilters = dialog->nameFilters();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (!name || !types)
            qFatal("the file dialog's own widgets are not there");
        script_.nameText = name->text();
        for (int i = 0; i < script_.filterSteps; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        // After the filter steps, so the listing is that of the chosen entry, and before the
        // dialog closes.
        if (script_.listNames)
            listNames(dialog);
        if (script_.cancel) {
            QTest::keyClick(name, Qt::Key_Escape);
            return;
        }
        // Put in at once, as pasted: typed key by key, a leading "/" would
        // take the dialog to the root folder at once.
        name->setText(script_.typed);
        QTest::keyClick(name, Qt::Key_Return);
        // Still open means Return was not accepted. Rejecting ends execute(), so the test fails on
        // its result instead of hanging.
        if (dialog->isVisible()) {
            qWarning("the dialog did not take the name %s", qPrintable(script_.typed));
            dialog->reject();
            return;
        }
        // An overwrite question would be a second modal window.
        QTest::qWait(20);
        if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != dialog)
            ++script_.modalsAfterAccept;
    }

    void listNames(QFileDialog* dialog) {
        auto* model = dialog->findChild<QFileSystemModel*>();
        const QModelIndex root = model->index(dialog->directory().absolutePath());
        // QFileSystemModel reads folders in the background, so rows turn up later. An empty folder
        // would use up the whole wait and then warn.
        if (!QTest::qWaitFor([&] { return model->rowCount(root) > 0; }, 3000))
            qWarning("the folder was not listed");
        // The first rows may come before the others; this leaves time for the rest.
        QTest::qWait(50);
        for (int r = 0; r < model->rowCount(root); ++r) {
            const QModelIndex index = model->index(r, 0, root);
            // The model can either hide files that miss the name filter or show them disabled;
            // testing the flag leaves them out in both cases. Folders are skipped.
            if (!model->isDir(index) && (model->flags(index) & Qt::ItemIsEnabled))
                script_.listed << index.data().toString();
        }
    }

    // Held by reference, so the script must outlive the answer, as it does in run().
    Script& script_;
    int tries_ = 0;
};

bool run(FileDialog& dialog, Script& script) {
    DialogAnswer answer(script);
    const bool ok = dialog.execute();
    if (!script.seen)
        qWarning("no dialog was shown");
    return ok;
}

void touch(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
}

}  // namespace

class TestFileDialog : public QObject {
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

private:
    std::unique_ptr<QTemporaryDir> dirHolder_;
    QTemporaryDir& dir() { return *dirHolder_; }
    QString previousCwd_;
};

// Qt Test calls this before each test function and cleanup() after it, so files made by one test
// are not seen by the next.
void TestFileDialog::init() {
    dirHolder_ = std::make_unique<QTemporaryDir>();
    previousCwd_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir().path()));
}

void TestFileDialog::cleanup() {
    // Leave the folder before it is deleted: some systems refuse to remove a current directory.
    QDir::setCurrent(previousCwd_);
    dirHolder_.reset();
}

void TestFileDialog::opensAtWorkingFolderWithFirstEntry() {
    FileDialog dialog(FileDialog::Kind::Open, nullptr);
    dialog.setFilter(Filter);
    Script script;
    script.cancel = true;
    QVERIFY(!run(dialog, script));
    QCOMPARE(script.objectName, QStringLiteral("openDialog"));
    QCOMPARE(script.directory, QDir(dir().path()).absolutePath());
    QCOMPARE(script.nameFilters, Entries);
    QCOMPARE(script.nameFilter, Entries[0]);
    QCOMPARE(script.nameText, QString());
    QCOMPARE(dialog.fileName(), QString());
    QCOMPARE(dialog.filterIndex(), 0);
}

void TestFileDialog::remembersPathAndEntryAndKeepsThemOnCancel() {
    QDir(dir().path()).mkdir("sub");
    const QString chosen = dir().filePath("sub/notes.txt");
    touch(chosen);
    FileDialog dialog(FileDialog::Kind::Open, nullptr);
    dialog.setFilter(Filter);

    Script first;
    first.filterSteps = 1;
    first.typed = chosen;
    QVERIFY(run(dialog, first));
    QCOMPARE(dialog.fileName(), chosen);
    QCOMPARE(dialog.filterIndex(), 1);

    // The second round opens after a cancel, so it would show a change that the first cancel had
    // made.
    for (int round = 0; round < 2; ++round) {  // a cancel changes nothing
        Script again;
        again.cancel = true;
        QVERIFY(!run(dialog, again));
        // The accepted path comes back in two parts: its folder as the directory, its last part in
        // the name box.
        QCOMPARE(again.directory, QDir(dir().filePath("sub")).absolutePath());
        QCOMPARE(again.nameText, QStringLiteral("notes.txt"));
        QCOMPARE(again.nameFilter, Entries[1]);
        QCOMPARE(dialog.fileName(), chosen);
        QCOMPARE(dialog.filterIndex(), 1);
    }
}

void TestFileDialog::openAcceptsMissingName() {
    FileDialog dialog(FileDialog::Kind::Open, nullptr);
    dialog.setFilter(Filter);
    Script script;
    script.typed = QStringLiteral("no such file");
    QVERIFY(run(dialog, script));
    QCOMPARE(dialog.fileName(), dir().filePath("no such file"));
}

void TestFileDialog::saveNeitherAsksNorAddsExtension() {
    // The file exists, so a save dialog that asks would ask here. The first entry is "*.ASCII", so
    // an added extension would give "doc.ASCII".
    touch(dir().filePath("doc"));
    FileDialog dialog(FileDialog::Kind::Save, nullptr);
    dialog.setFilter(Filter);
    Script script;
    script.typed = QStringLiteral("doc");
    QVERIFY(run(dialog, script));
    QCOMPARE(script.objectName, QStringLiteral("saveDialog"));
    QCOMPARE(script.modalsAfterAccept, 0);
    QCOMPARE(dialog.fileName(), dir().filePath("doc"));
}

// "*.*" stands for every file, names without a dot included.
void TestFileDialog::allFilesEntryListsNamesWithoutDot() {
    touch(dir().filePath("noext"));
    touch(dir().filePath("doc.ASCII"));
    FileDialog dialog(FileDialog::Kind::Open, nullptr);
    dialog.setFilter(Filter);

    Script ascii;
    ascii.cancel = true;
    ascii.listNames = true;
    run(dialog, ascii);
    QCOMPARE(ascii.listed, QStringList{"doc.ASCII"});

    Script all;
    all.listNames = true;
    all.filterSteps = 1;
    all.typed = QStringLiteral("noext");
    QVERIFY(run(dialog, all));
    // Sorted because the order of the model's rows is not what is tested.
    all.listed.sort();
    QCOMPARE(all.listed, (QStringList{"doc.ASCII", "noext"}));

    // Opened again with that entry remembered, it lists the same.
    Script again;
    again.cancel = true;
    again.listNames = true;
    run(dialog, again);
    again.listed.sort();
    QCOMPARE(again.listed, (QStringList{"doc.ASCII", "noext"}));
}

// Qt keeps a history of its own file dialogs; a dialog of ours that has not
// been used yet still opens in the working folder.
void TestFileDialog::qtHistoryDoesNotMoveAFreshDialog() {
    QDir(dir().path()).mkdir("elsewhere");
    {
        FileDialog used(FileDialog::Kind::Open, nullptr);
        used.setFilter(Filter);
        Script script;
        // The file "x" is never created; accepting its name is enough to have used the folder
        // "elsewhere".
        script.typed = dir().filePath("elsewhere/x");
        QVERIFY(run(used, script));
    }
    FileDialog fresh(FileDialog::Kind::Open, nullptr);
    fresh.setFilter(Filter);
    Script script;
    script.cancel = true;
    run(fresh, script);
    QCOMPARE(script.directory, QDir(dir().path()).absolutePath());
    QCOMPARE(script.nameText, QString());
}

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
