// SPDX-License-Identifier: MIT
// A file's name as the window shows it: the bytes the system gives, read as
// UTF-8, with every control character written as the converter writes it,
// so a name never splits a message and two names never look the same.
#include "disk/filename.h"

#include <QTest>

class FileNameTest : public QObject {
    Q_OBJECT
private slots:
    void showsControlsEscaped_data()
    {
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain, with a space") << QByteArray("/tmp/a b.txt") << "/tmp/a b.txt";
        QTest::newRow("Cyrillic") << QByteArray("\xd0\x96.txt") << "Ж.txt";
        QTest::newRow("line break") << QByteArray("a\nb") << "a\\x0ab";
        QTest::newRow("BEL and ESC") << QByteArray("\x07\x1b") << "\\x07\\x1b";
        QTest::newRow("the last control below the space") << QByteArray("\x1f") << "\\x1f";
        QTest::newRow("DEL") << QByteArray("a\x7f") << "a\\x7f";
        QTest::newRow("a C1 control, two bytes in UTF-8") << QByteArray("\xc2\x85") << "\\xc2\\x85";
        QTest::newRow("the first character past the C1 controls")
            << QByteArray("\xc2\xa0") << QString(QChar(0xA0));
        QTest::newRow("bytes that are not UTF-8") << QByteArray("\xff") << QString(QChar(0xFFFD));
    }
    void showsControlsEscaped()
    {
        QFETCH(QByteArray, local);
        QFETCH(QString, shown);
        const disk::FileName name = disk::FileName::fromLocal(local);
        QCOMPARE(name.shown(), shown);
        QCOMPARE(name.local(), local);
    }
};

QTEST_GUILESS_MAIN(FileNameTest)
#include "tst_filename.moc"
