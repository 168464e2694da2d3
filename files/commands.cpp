// SPDX-License-Identifier: MIT
#include "files/commands.h"

#include "files/currentfilename.h"
#include "files/messages.h"
#include "files/title.h"
#include "files/writefile.h"
#include "platform/busycursor.h"
#include "platform/filedialog.h"
#include "platform/inputpane.h"
#include "platform/message.h"
#include "platform/outputpane.h"
#include "platform/readfile.h"

#include <QFile>
#include <QWidget>

namespace files {

namespace {

// The title changes only once the file is really written and the user has
// seen the message, so a failed save never leaves a title naming a file that
// does not hold the output pane.
void WriteStep(const Document& document, const SaveMessages& messages)
{
    const OutputPane& output = *document.output;
    if (!WriteFile(
            CurrentFileName.local(), [&](QIODevice& device) { output.SaveToFile(device); })) {
        ShowMessage(messages.failure + CurrentFileName.shown());
        return;
    }
    ShowMessage(messages.success + CurrentFileName.shown());
    SetDocumentTitle(document.window, CurrentFileName);
}

// The dialog remembers the name without the extension, so the next time it
// opens with what the user typed.
bool AskSaveName(const Document& document)
{
    if (!document.saveDialog->execute())
        return false;
    CurrentFileName = FileName::fromShown(document.saveDialog->fileName() + AsciiExtension);
    return true;
}

}  // namespace

void New(const Document& document)
{
    document.input->lines().clear();
    document.output->lines().clear();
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
    CurrentFileName = FileName::fromLocal(localPath);
    // The probe: only a regular file the user may read gets this far, and
    // it is the very file the pane then reads.
    const ReadableFile probe(CurrentFileName.local());
    if (!probe.isOpen()) {
        ShowMessage(OpenFailedText + CurrentFileName.shown());
        return false;
    }
    {
        BusyCursor busy;
        // Should the load fail, its error goes on to the error report. The
        // title keeps naming the document that is still in the pane, so a
        // later Save cannot write over a file that was never loaded.
        const QString shown = CurrentFileName.shown();
        const ReadFromOpenFile fromProbe(probe, shown);
        document.input->LoadFromFile(shown);
    }
    SetDocumentTitle(document.window, CurrentFileName);
    return true;
}

void Save(const Document& document)
{
    if (NamesAsciiDocument(document.window->windowTitle())) {
        CurrentFileName = TitleFileName(*document.window);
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
