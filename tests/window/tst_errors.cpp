// SPDX-License-Identifier: MIT
// An error that escapes a handler is shown in a message box, and the program
// carries on.

#include "formfixture.h"
#include "typing.h"

#include "platform/inputpane.h"
#include "platform/readfile.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Answers the modal boxes a command shows, as a user would: types `path`
// into a file dialog, and reads and closes any other box.
class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(QString path) : path_(std::move(path))
    {
        connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::look);
        timer_.start(20);
    }
    QStringList messages;

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // Typed into the name field, as a user does: selectFile leaves
            // the field alone while it has the focus.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            name->setText(path_);
            static_cast<QDialog*>(dialog)->accept();
        } else if (auto* box = qobject_cast<QDialog*>(modal)) {
            QString text;
            for (const QLabel* label : box->findChildren<QLabel*>())
                text += label->text();
            messages << text;
            box->accept();
        }
    }
    QString path_;
    QTimer timer_;
};

}  // namespace

class ErrorTests : public QObject {
    Q_OBJECT
    std::unique_ptr<TForm1> form;

private slots:
    void init() { form = MakeForm(); }
    void cleanup() { form.reset(); Form1 = nullptr; }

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

        ModalAnswerer answerer(path);
        form->N4->trigger();
        QCOMPARE(answerer.messages.size(), 1);
        // The pane's own text, which names the file; the box may break it.
        QVERIFY2(QString(answerer.messages.front()).remove(u'\n').contains(path),
                 qPrintable(answerer.messages.front()));
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Нет файла"));
        QCOMPARE(form->Memo1->lines().count(), 0);

        Type(form->Memo1, "H");
        QCOMPARE(Shown(Lines(form->Memo2->lines())), Shown({" 72"}));
    }
};

int RunErrorTests(int argc, char** argv)
{
    ErrorTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_errors.moc"
