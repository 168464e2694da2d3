// SPDX-License-Identifier: MIT
// Qt's own texts, loaded in Russian as the program loads them: the labels,
// buttons and titles of the window's real open and save dialogs.

#include "modalscript.h"
#include "testmain.h"
#include "window.h"

#include "window/startup.h"

#include <QAction>
#include <QtTest>

// Each row opens a real file dialog through the menu, lets the script cancel it, and then checks
// the texts the script collected from it.
class QtTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileDialogsAreRussian_data();
    void fileDialogsAreRussian();
};

// Runs once before the rows. A failure here makes Qt Test skip them, so missing translations show
// up as one clear message.
void QtTextsTest::initTestCase()
{
    if (!LoadQtTranslations(*QCoreApplication::instance()))
        QFAIL("Qt's Russian translations (qt6-translations-l10n) are not installed");
}

void QtTextsTest::fileDialogsAreRussian_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("english");
    // The check below matches whole strings, so "Cancel" does not find "&Cancel" and both
    // spellings are listed.
    const QStringList both {"Look in:", "File name:", "Files of type:", "Cancel", "&Cancel"};
    QTest::newRow("Открыть") << false << "Открыть" << both + QStringList {"&Open", "Open"};
    QTest::newRow("Сохранить") << true << "Сохранить как" << both + QStringList {"&Save", "Save"};
}

void QtTextsTest::fileDialogsAreRussian()
{
    QFETCH(bool, save);
    QFETCH(QString, title);
    QFETCH(QStringList, english);
    const auto form = MakeForm();
    ModalScript script(form.get());
    // Must be set up before trigger(), which does not return until the modal dialog is closed.
    script.cancelFile();

    (save ? form->N6 : form->N4)->trigger();

    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.dialogs.size(), 1);
    const QStringList texts = script.dialogs.front().texts;
    // An empty list would pass every check in the loop below.
    QVERIFY2(!texts.isEmpty(), "the file dialog showed no text");
    QCOMPARE(script.dialogs.front().title, title);
    for (const QString& text : english)
        QVERIFY2(!texts.contains(text), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains("Отмена"), qPrintable(texts.join(" | ")));
}

CHARCODES_TEST_MAIN(QtTextsTest)

#include "tst_qttexts.moc"
