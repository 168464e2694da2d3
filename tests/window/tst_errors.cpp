// SPDX-License-Identifier: MIT
// An error that escapes a handler is shown in a message box, and the program
// carries on.

#include "lines.h"
#include "modalscript.h"
#include "testmain.h"
#include "typing.h"
#include "window.h"

#include "panes/inputpane.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class ErrorTest : public QObject {
    Q_OBJECT
    Form form;

private slots:
    void init() { form = MakeForm(); }
    void cleanup() { form.reset(); }

    // The pane refuses a file too large to hold and raises an error in the
    // middle of Open; no one inside the handler catches it.
    void errorInAHandlerIsShownAndTheProgramGoesOn()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("huge.bin");
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(1) << 43));  // sparse, costs no disk; more than memory holds
        huge.close();

        ModalScript script(form.get());
        script.acceptFile(path).answerMessage();
        form->N4->trigger();
        QVERIFY2(script.finished(), qPrintable(script.problems()));
        QCOMPARE(script.messages.size(), 1);
        // The pane's own text, which names the file; the box may break it.
        const QString text = script.messages.front().text;
        QVERIFY2(QString(text).remove(u'\n').contains(path), qPrintable(text));
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Нет файла"));
        QCOMPARE(form->Memo1->lines().count(), 0);

        Type(form->Memo1, "H");
        QCOMPARE(Shown(ReadLines(form->Memo2->lines())), Shown({" 72"}));
    }
};

int RunErrorTest(int argc, char** argv)
{
    return RunTest<ErrorTest>(argc, argv);
}

#include "tst_errors.moc"
