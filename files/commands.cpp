// SPDX-License-Identifier: MIT
#include "files/commands.h"

#include "disk/asciiformat.h"
#include "disk/progressdevice.h"
#include "disk/readfile.h"
#include "disk/writefile.h"
#include "files/currentfilename.h"
#include "files/messages.h"
#include "files/title.h"
#include "services/busycursor.h"
#include "services/filedialog.h"
#include "services/longwork.h"
#include "services/message.h"
#include "text/linesource.h"
#include "text/textbuffer.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QWidget>

#include <optional>

namespace files {

namespace {

// The copies of old texts already told of, by this or by a save's own
// message: each is told once.
QSet<QByteArray> ToldBackups;

// Tells of the copies of old texts that saves of the current file left
// beside it and were not told yet.
void TellLeftBackups()
{
    QString copies;
    for (const QByteArray& backup : disk::LeftBackups(CurrentFileName.local())) {
        if (ToldBackups.contains(backup))
            continue;
        ToldBackups.insert(backup);
        copies += BackupKeptText + disk::FileName::fromLocal(backup).shown();
    }
    if (!copies.isEmpty())
        ShowMessage(LeftBackupText + CurrentFileName.shown() + copies);
}

// Nowhere to keep a copy of the old text: the user decides whether to
// write all the same. Writing is the default, for the user asked to save.
bool MayRiskOldTextOf(const Document& document)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(),
        RiskOldTextText + CurrentFileName.shown(), QMessageBox::NoButton, document.window);
    QPushButton* write = box.addButton(RiskOldTextWrite, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(RiskOldTextCancel, QMessageBox::RejectRole);
    box.setDefaultButton(write);
    box.setEscapeButton(cancel);
    // Not the busy cursor of the save that waits for the answer.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QGuiApplication::restoreOverrideCursor();
    return box.clickedButton() == write;
}

// The title changes only once the file really holds the output pane and the
// user has seen the message, so a failed save never leaves a title naming a
// file that does not hold it.
void WriteStep(const Document& document, const SaveMessages& messages)
{
    TellLeftBackups();
    const LineSource& lines = document.output.lines();
    const long long expected = disk::ApproximateSavedSize(lines);
    // The lines are read on the long work's thread while the panes paint
    // from them: what they work out lazily is worked out here, first, so
    // both threads only read.
    lines.maxUnitCount();
    disk::SaveResult result;
    {
        BusyCursor busy;
        const bool ended =
            RunLongWork(document.window, {SavingText + CurrentFileName.shown(), SaveCannotStopText},
                [&](WorkProgress& progress) {
                    // A save the user already cancelled asks nothing more.
                    const disk::MayRiskOldText mayRisk = [&] {
                        return !progress.cancelled()
                            && AskDuringLongWork([&] { return MayRiskOldTextOf(document); });
                    };
                    result = disk::WriteFile(
                        CurrentFileName.local(),
                        [&](QIODevice& device) {
                            disk::ProgressDevice counted(device, progress, expected);
                            disk::SaveToFile(lines, counted);
                        },
                        mayRisk, [&] { progress.forbidCancel(); });
                });
        // Cancelled: the old file is as it was, and nothing is said.
        if (!ended)
            return;
    }
    QString after;
    if (!result.backup.isEmpty()) {
        ToldBackups.insert(result.backup);
        after = BackupKeptText + disk::FileName::fromLocal(result.backup).shown();
    } else if (result.oldTextLost)
        after = OldTextLostText;
    switch (result.outcome) {
    case disk::SaveOutcome::Declined:
        return;
    case disk::SaveOutcome::Failed:
        ShowMessage(messages.failure + CurrentFileName.shown() + after);
        return;
    case disk::SaveOutcome::NotSynced:
        ShowMessage(NotSyncedText + CurrentFileName.shown() + after);
        break;
    case disk::SaveOutcome::Saved:
        ShowMessage(messages.success + CurrentFileName.shown());
        break;
    }
    SetDocumentTitle(document.window, CurrentFileName);
}

// The dialog remembers the name without the extension, so the next time it
// opens with what the user typed.
bool AskSaveName(const Document& document)
{
    if (!document.saveDialog->execute())
        return false;
    CurrentFileName = disk::FileName::fromShown(document.saveDialog->fileName() + AsciiExtension);
    return true;
}

}  // namespace

void New(const Document& document)
{
    document.input.clear();
    document.output.clear();
    document.window->setWindowTitle(NoFileTitle);
}

bool Open(const Document& document)
{
    if (!document.openDialog->execute())
        return false;
    return OpenPath(document, document.openDialog->fileName());
}

bool OpenPath(const Document& document, const QString& path)
{
    return OpenPath(document, QFile::encodeName(path));
}

bool OpenPath(const Document& document, const QByteArray& localPath)
{
    CurrentFileName = disk::FileName::fromLocal(localPath);
    // The probe: only a regular file the user may read gets this far, and
    // it is the very file that is then read.
    const disk::ReadableFile probe(CurrentFileName.local());
    if (!probe.isOpen()) {
        ShowMessage(OpenFailedText + CurrentFileName.shown());
        return false;
    }
    // Should the read fail, its error goes on to the error report. The title
    // keeps naming the document that is still in the pane, so a later Save
    // cannot write over a file that was never loaded; a cancelled Open leaves
    // everything as it was.
    const QString shown = CurrentFileName.shown();
    std::optional<TextBuffer> text;
    {
        BusyCursor busy;
        if (!RunLongWork(document.window, {OpeningText + shown, {}},
                [&](WorkProgress& progress) { text = disk::ReadText(probe, shown, &progress); }))
            return false;
    }
    document.input.LoadFromFile(std::move(*text));
    SetDocumentTitle(document.window, CurrentFileName);
    TellLeftBackups();
    return true;
}

void Save(const Document& document)
{
    if (NamesAsciiDocument(document.window->windowTitle())) {
        CurrentFileName = TitleFileName(*document.window, CurrentFileName);
        WriteStep(document, SaveInPlaceMessages);
        return;
    }
    if (AskSaveName(document))
        WriteStep(document, SaveThroughDialogMessages);
}

void SaveAs(const Document& document)
{
    if (AskSaveName(document))
        WriteStep(document, SaveAsMessages);
}

}  // namespace files
