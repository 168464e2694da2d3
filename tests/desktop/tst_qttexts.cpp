// SPDX-License-Identifier: MIT
// Qt's own texts, loaded in Russian as the program loads them: the labels,
// buttons and titles of the window's real open and save dialogs.

#include "platform/errorreport.h"
#include "window/Unit1.h"
#include "window/startup.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <QtTest>

namespace {

// What the next file dialog shows, read from the event loop while it is
// open; the dialog is then cancelled.
class DialogReader : public QObject {
public:
    DialogReader() {
        connect(&timer_, &QTimer::timeout, this, &DialogReader::look);
        timer_.start(10);
    }
    QString title;
    QStringList texts;

private:
    void look() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        title = dialog->windowTitle();
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisible() && !button->text().isEmpty())
                texts << button->text();
        timer_.stop();
        dialog->reject();
    }
    QTimer timer_;
};

}  // namespace

class QtTextsTest : public QObject {
    Q_OBJECT
private slots:
    void fileDialogsAreRussian_data();
    void fileDialogsAreRussian();
};

void QtTextsTest::fileDialogsAreRussian_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("english");
    const QStringList both{"Look in:", "File name:", "Files of type:", "Cancel", "&Cancel"};
    QTest::newRow("Открыть") << false << "Открыть" << both + QStringList{"&Open", "Open"};
    QTest::newRow("Сохранить") << true << "Сохранить как" << both + QStringList{"&Save", "Save"};
}

void QtTextsTest::fileDialogsAreRussian() {
    QFETCH(bool, save);
    QFETCH(QString, title);
    QFETCH(QStringList, english);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    DialogReader reader;

    (save ? form.N6 : form.N4)->trigger();

    QVERIFY2(!reader.texts.isEmpty(), "no file dialog came up");
    QCOMPARE(reader.title, title);
    for (const QString& text : english)
        QVERIFY2(!reader.texts.contains(text), qPrintable(reader.texts.join(" | ")));
    QVERIFY2(reader.texts.contains("Отмена"), qPrintable(reader.texts.join(" | ")));
}

int main(int argc, char** argv) {
    const std::unique_ptr<Application> application = OpenApplication(argc, argv);
    if (!LoadQtTranslations(*application)) {
        qCritical("Qt's Russian translations (qt6-translations-l10n) are not installed");
        return 1;
    }
    QtTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qttexts.moc"
