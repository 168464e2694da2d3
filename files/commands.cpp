#include "files/commands.h"

#include "files/currentfilename.h"
#include "files/messages.h"
#include "files/probe.h"
#include "files/title.h"
#include "files/writefile.h"
#include "platform/busycursor.h"
#include "platform/filedialog.h"
#include "platform/inputpane.h"
#include "platform/message.h"
#include "platform/outputpane.h"

#include <QFile>
#include <QWidget>

namespace files {

namespace {

const QString AsciiExtension = QStringLiteral(".ASCII");

void SetTitle(const Document& document)
{
    document.window->setWindowTitle(CurrentFileName);
}

// The title changes only once the file is really written and the user has
// seen the message, so a failed save never leaves a title naming a file that
// does not hold the output pane.
void WriteStep(const Document& document, const SaveMessages& messages)
{
    if (!WriteOutputFile(*document.output, CurrentFileName)) {
        ShowMessage(messages.failure + CurrentFileName);
        return;
    }
    ShowMessage(messages.success + CurrentFileName);
    SetTitle(document);
}

// The dialog remembers the name without the extension, so the next time it
// opens with what the user typed.
bool AskSaveName(const Document& document)
{
    if (!document.saveDialog->execute())
        return false;
    CurrentFileName = document.saveDialog->fileName() + AsciiExtension;
    return true;
}

}  // namespace

void New(const Document& document)
{
    document.input->lines().clear();
    document.output->lines().clear();
    document.window->setWindowTitle(NoFileTitle);
}

void Open(const Document& document)
{
    if (!document.openDialog->execute())
        return;
    OpenPath(document, document.openDialog->fileName());
}

void OpenPath(const Document& document, const QString& path)
{
    CurrentFileName = path;
    QFile probe;
    if (!ProbeRead(CurrentFileName, probe)) {
        ShowMessage(OpenFailedText + CurrentFileName);
        return;
    }
    {
        BusyCursor busy;
        // Should the load fail, its error goes on to the error report and the
        // probe closes on the way out. The title keeps naming the document
        // that is still in the pane, so a later Save cannot write over a file
        // that was never loaded.
        document.input->LoadFromFile(CurrentFileName);
    }
    SetTitle(document);
    probe.close();
}

void Save(const Document& document)
{
    const QString title = document.window->windowTitle();
    if (NamesAsciiDocument(title)) {
        CurrentFileName = title;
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
