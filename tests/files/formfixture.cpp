// SPDX-License-Identifier: MIT
#include "formfixture.h"

#include "childprocess.h"
#include "files/commands.h"
#include "files/currentfilename.h"
#include "formstate.h"
#include "modalscript.h"
#include "services/errorreport.h"
#include "testfiles.h"
#include "window.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <sys/resource.h>

void FormFixture::setUp()
{
    // One name serves the whole process, so what an earlier case left must go before the new
    // window is made.
    files::CurrentFileName.clear();
    dir_ = std::make_unique<QTemporaryDir>();
    form_ = MakeForm();
}

void FormFixture::tearDown()
{
    // The window goes first, while the folder its files lie in still exists.
    form_.reset();
    dir_.reset();
}

bool FormFixture::open(const QString& path)
{
    // Planned before the trigger, which comes back only when the modal dialog has closed; the
    // script's timer answers from inside the dialog's own event loop.
    ModalScript script(form_.get());
    script.acceptFile(path);
    form_->N4->trigger();
    return script.finished() && script.messages.isEmpty() && form_->windowTitle() == path;
}

namespace {

// Leaves the process `headroom` bytes of address space beyond what it has
// mapped now.
void LimitAddressSpace(long long headroom)
{
    QFile status("/proc/self/status");
    long long used = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    // RLIMIT_AS bounds the whole address space, not its growth, so the headroom is added to what
    // is used: 300000 kB in the VmSize line is 307200000 bytes, and with a headroom of 1000000 the
    // limit is 308200000.
    const rlimit limit {rlim_t(used + headroom), rlim_t(used + headroom)};
    if (used == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
        std::fprintf(stderr, "child: cannot limit the address space\n");
}

// 0 when `script` ran to its end, showed exactly `messages` and the window is
// back in `before`; otherwise 1, with the reason on stderr.
int Verdict(const ModalScript& script, const QStringList& messages, const TForm1& form,
    const FormState& before)
{
    QStringList wrong;
    if (!script.finished())
        wrong.append(script.problems());
    // Whole lists are compared, so a missing, extra or misplaced message is wrong too.
    if (script.messageTexts() != messages)
        wrong.append("messages [" + script.messageTexts().join(" | ") + "], expected ["
            + messages.join(" | ") + "]");
    const FormState after = FormState::of(form);
    if (after != before)
        wrong.append("window now " + Describe(after) + ", was " + Describe(before));
    for (const QString& reason : wrong)
        std::fprintf(stderr, "child: %s\n", qPrintable(reason));
    return wrong.isEmpty() ? 0 : 1;
}

}  // namespace

pid_t StartCommandInChild(const ChildCommand& command, const ChildLimits& limits)
{
    // The order is the one ChildMain reads by index. The input lines go last because their number
    // varies; an empty field still takes its place.
    QStringList arguments {QString::fromLatin1(ChildFlag), command.menu, command.title,
        QString::number(command.repeat), command.dialogName, command.message,
        QString::number(command.memoryHeadroom)};
    return StartChild(arguments + command.inputLines, limits);
}

int RunCommandInChild(const ChildCommand& command, const ChildLimits& limits)
{
    return WaitChild(StartCommandInChild(command, limits));
}

int ChildMain(int argc, char** argv)
{
    Application app(argc, argv);
    // Skips the program's name and the flag, so that index 0 is the menu word.
    const QStringList arguments = QCoreApplication::arguments().mid(2);
    if (arguments.size() < 6) {
        std::fprintf(stderr, "child: too few arguments\n");
        return 2;
    }
    const QString menu = arguments[0];
    const QString title = arguments[1];
    const int repeat = arguments[2].toInt();
    const QString dialogName = arguments[3];
    const QString message = arguments[4];
    const long long headroom = arguments[5].toLongLong();

    const Form made = MakeForm();
    TForm1& form = *made;
    if (!title.isEmpty())
        form.setWindowTitle(title);
    for (int i = 0; i < repeat; ++i)
        for (const QString& line : arguments.mid(6))
            form.Memo1->lines().append(line.toStdString());
    // Taken after the title and the lines are set, so that only what the command changes counts as
    // a difference.
    const FormState before = FormState::of(form);

    ModalScript script(&form);
    // A drop opens no dialog; a step planned for one would never be taken and the script would not
    // finish.
    if (!dialogName.isEmpty() && menu != "drop")
        script.acceptFile(dialogName);
    // An empty message still splits into one empty string, so at least one box is expected,
    // whatever the command.
    const QStringList messages = message.split(ChildCommand::Then);
    for (qsizetype i = 0; i < messages.size(); ++i)
        script.answerMessage();
    // Last of the preparations, so that making the window and filling the pane do not use up the
    // headroom.
    if (headroom > 0)
        LimitAddressSpace(headroom);
    if (menu == "drop") {
        // As the window's drop handler calls it, errors reported the same way.
        ReportErrors([&] { files::OpenPath(form.document(), QFile::encodeName(dialogName)); });
    } else {
        QAction* action = menu == "open" ? form.N4 : menu == "save" ? form.N5 : form.N6;
        action->trigger();
    }
    return Verdict(script, messages, form, before);
}
