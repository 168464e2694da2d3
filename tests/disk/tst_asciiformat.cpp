// SPDX-License-Identifier: MIT
// The ".ASCII" writer: every line followed by CR LF, byte for byte, written
// in calls of a bounded size however long a line is.

#include "childprocess.h"
#include "disk/asciiformat.h"
#include "disk/writefile.h"
#include "files/commands.h"
#include "services/errorreport.h"
#include "services/fileerror.h"
#include "testfiles.h"
#include "testmain.h"
#include "text/storedlines.h"
#include "window.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

using Strings = std::vector<std::string>;
Q_DECLARE_METATYPE(Strings)

namespace {

QByteArray Saved(const LineSource& lines, std::size_t writeSize)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    disk::SaveToFile(lines, buffer, writeSize);
    return buffer.data();
}

// Lines made on demand, of any length without the memory: unit k of a line
// is the byte k % 251, and each unit reads as a text of 1 to 9 bytes, as the
// codes of the input pane do.
class MadeLines : public LineSource {
public:
    explicit MadeLines(std::vector<std::int64_t> lengths)
        : lengths_(std::move(lengths))
    {
        for (int u = 0; u < 256; ++u)
            texts_[std::size_t(u)] = std::string(std::size_t(u % 9 + 1), char('a' + u % 26));
    }
    int lineCount() const override { return int(lengths_.size()); }
    std::int64_t unitCount(int index) const override { return lengths_[std::size_t(index)]; }
    std::int64_t maxUnitCount() const override
    {
        return lengths_.empty() ? 0 : *std::max_element(lengths_.begin(), lengths_.end());
    }
    void readUnits(
        int index, std::int64_t from, std::int64_t count, std::string& out) const override
    {
        out.clear();
        const std::int64_t end = std::min(unitCount(index), from + count);
        for (std::int64_t k = std::max<std::int64_t>(from, 0); k < end; ++k)
            out += char(k % 251);
    }
    std::string_view unitText(unsigned char unit) const override { return texts_[unit]; }
    // What the whole of it reads as, each line followed by CR LF.
    QByteArray expected() const
    {
        QByteArray all;
        for (int i = 0; i < lineCount(); ++i)
            all += QByteArray::fromStdString(text(i)) + "\r\n";
        return all;
    }

private:
    std::vector<std::int64_t> lengths_;
    std::array<std::string, 256> texts_;
};

// Takes whatever is written and keeps only the count and the largest call.
class CallSizes : public QIODevice {
public:
    CallSizes() { open(QIODevice::WriteOnly); }
    qint64 largest = 0;
    qint64 total = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        largest = std::max(largest, size);
        total += size;
        return size;
    }
};

// In the child: opens the file, leaves itself `headroom` bytes of address
// space beyond what it has mapped then, and saves the codes to `output`.
int SaveUnderLimit(int argc, char** argv)
{
    Application app(argc, argv);
    if (argc < 5)
        return 2;
    const QString input = QString::fromLocal8Bit(argv[2]);
    const QByteArray output = argv[3];
    const long long headroom = std::atoll(argv[4]);
    const Form form = MakeForm();
    files::OpenPath(form->document(), input);
    if (form->windowTitle() != input) {
        std::fprintf(stderr, "child: the file did not open\n");
        return 3;
    }
    long long used = 0;
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    const rlimit limit {rlim_t(used + headroom), rlim_t(used + headroom)};
    if (used == 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
        std::fprintf(stderr, "child: cannot limit the address space\n");
        return 4;
    }
    const LineSource& lines = form->Memo2->shownLines();
    try {
        if (!disk::WriteFile(output, [&](QIODevice& device) { disk::SaveToFile(lines, device); })) {
            std::fprintf(stderr, "child: the save failed\n");
            return 5;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "child: the save ran out of memory\n");
        return 6;
    }
    return 0;
}

}  // namespace

class AsciiFormatTest : public QObject {
    Q_OBJECT
private slots:
    void everyLineEndsInCrLf_data();
    void everyLineEndsInCrLf();
    void longLinesGoInPieces_data();
    void longLinesGoInPieces();
    void longLineSavesInBoundedMemory();
    void aFailureStopsTheSave_data();
    void aFailureStopsTheSave();
};

void AsciiFormatTest::everyLineEndsInCrLf_data()
{
    QTest::addColumn<Strings>("lines");
    QTest::addColumn<QByteArray>("bytes");
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    QTest::newRow("no lines") << Strings {} << QByteArray();
    QTest::newRow("one empty line") << Strings {""} << QByteArray("\r\n");
    QTest::newRow("empty lines keep their place")
        << Strings {"a", "", "b", ""} << QByteArray("a\r\n\r\nb\r\n\r\n");
    QTest::newRow("breaks and zeros inside a line are bytes like others")
        << Strings {std::string("x\ry\nz\0", 6)} << QByteArray("x\ry\nz\0\r\n", 8);
    QTest::newRow("every byte") << Strings {all} << QByteArray::fromStdString(all + "\r\n");
}

void AsciiFormatTest::everyLineEndsInCrLf()
{
    QFETCH(Strings, lines);
    QFETCH(QByteArray, bytes);
    StoredLines stored;
    stored.assign(lines);
    for (const std::size_t writeSize : {std::size_t(1), std::size_t(3), disk::AsciiWriteSize})
        QCOMPARE(Saved(stored, writeSize), bytes);
}

void AsciiFormatTest::longLinesGoInPieces_data()
{
    using Lengths = std::vector<std::int64_t>;
    QTest::addColumn<Lengths>("lengths");
    QTest::addColumn<int>("writeSize");
    QTest::newRow("one long line, small writes") << Lengths {100000} << 64;
    QTest::newRow("long among short and empty") << Lengths {3, 0, 50000, 1, 0, 70001} << 1000;
    QTest::newRow("writes of a byte") << Lengths {5000, 2} << 1;
    QTest::newRow("line of exactly a piece and one more") << Lengths {28, 29, 27} << 512;
    // Enough lines to be made on several threads, in batches written in turn.
    Lengths many;
    for (int i = 0; i < 30000; ++i)
        many.push_back(i % 7 == 0 ? 0 : i % 50);
    QTest::newRow("many short lines, small writes") << many << 300;
    QTest::newRow("many short lines, writes of the save") << many << int(disk::AsciiWriteSize);
}

// Whatever the lines, the bytes are those of the lines in order, and no call
// is much larger than the write size: so no line is ever held whole.
void AsciiFormatTest::longLinesGoInPieces()
{
    using Lengths = std::vector<std::int64_t>;
    QFETCH(Lengths, lengths);
    QFETCH(int, writeSize);
    const MadeLines lines(lengths);
    QCOMPARE(Saved(lines, std::size_t(writeSize)), lines.expected());
    CallSizes calls;
    disk::SaveToFile(lines, calls, std::size_t(writeSize));
    QCOMPARE(calls.total, lines.expected().size());
    QVERIFY2(calls.largest <= 2 * qint64(writeSize) + 9 + 2,
        qPrintable(QStringLiteral("a call of %1 bytes").arg(calls.largest)));
}

namespace {

// Takes `accepted` bytes, then fails every write, or throws what a cancelled
// long work throws.
class FailingDevice : public QIODevice {
public:
    FailingDevice(qint64 accepted, bool throws)
        : accepted_(accepted)
        , throws_(throws)
    {
        open(QIODevice::WriteOnly);
    }
    qint64 taken = 0;
    int callsAfterFailure = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        if (taken + size <= accepted_) {
            taken += size;
            return size;
        }
        if (failed_)
            ++callsAfterFailure;
        failed_ = true;
        if (throws_)
            throw std::runtime_error("cancelled");
        return -1;
    }

private:
    qint64 accepted_;
    bool throws_;
    bool failed_ = false;
};

// Lines whose reading fails at line `failAt`, as running out of memory would.
class FailingLines : public MadeLines {
public:
    FailingLines(std::vector<std::int64_t> lengths, int failAt)
        : MadeLines(std::move(lengths))
        , failAt_(failAt)
    {
    }
    void appendText(
        int index, std::int64_t from, std::int64_t count, std::string& out) const override
    {
        if (index == failAt_)
            throw std::bad_alloc();
        LineSource::appendText(index, from, count, out);
    }

private:
    int failAt_;
};

}  // namespace

void AsciiFormatTest::aFailureStopsTheSave_data()
{
    QTest::addColumn<std::vector<std::int64_t>>("lengths");
    QTest::addColumn<int>("writeSize");
    const std::vector<std::int64_t> many(20000, 50), longOnes(40, 30000);
    QTest::newRow("short lines, small writes") << many << 256;
    QTest::newRow("short lines, writes of the save") << many << int(disk::AsciiWriteSize);
    QTest::newRow("long lines in pieces") << longOnes << 4096;
}

// A write that fails, or a cancel thrown from one, ends the save with no
// write after it while the codes are still being made on the other thread;
// and a failure in making them reaches the caller, with nothing written
// past what was made before it.
void AsciiFormatTest::aFailureStopsTheSave()
{
    QFETCH(std::vector<std::int64_t>, lengths);
    QFETCH(int, writeSize);
    const MadeLines lines(lengths);
    for (const bool throws : {false, true}) {
        FailingDevice device(3 * writeSize, throws);
        if (throws)
            QVERIFY_THROWS_EXCEPTION(
                std::runtime_error, disk::SaveToFile(lines, device, std::size_t(writeSize)));
        else
            QVERIFY_THROWS_EXCEPTION(
                FileError, disk::SaveToFile(lines, device, std::size_t(writeSize)));
        QVERIFY(device.taken <= 3 * writeSize);
        QCOMPARE(device.callsAfterFailure, 0);
    }
    const int failAt = int(lengths.size()) / 2;
    const FailingLines failing(lengths, failAt);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY_THROWS_EXCEPTION(
        std::bad_alloc, disk::SaveToFile(failing, buffer, std::size_t(writeSize)));
    const QByteArray before = lines.expected();
    QVERIFY(buffer.data().size() < before.size());
    QCOMPARE(buffer.data(), before.left(buffer.data().size()));
}

// A file of one 200 MB line, whose codes are 800 MB, saves with only 64 MB
// of address space to spare: the codes are made and written a piece at a
// time. In a child, for the limit is the child's own.
void AsciiFormatTest::longLineSavesInBoundedMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer maps more than any address-space limit leaves");
#endif
    QTemporaryDir dir;
    HandToChild(dir.path(), 0777);
    const QString input = dir.filePath("line.bin");
    const QString output = dir.filePath("line.ASCII");
    constexpr qint64 Length = qint64(200) << 20;
    {
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray mega(1 << 20, 'A');  // code " 65"
        for (qint64 done = 0; done < Length; done += mega.size())
            QVERIFY(file.write(mega) == mega.size());
    }
    HandToChild(input, 0644);
    ChildLimits limits;
    limits.seconds = 120;
    QCOMPARE(RunInChild({ChildFlag, input, output, QString::number(qint64(64) << 20)}, limits), 0);
    QCOMPARE(QFileInfo(output).size(), 3 * Length + 2);
    QFile saved(output);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.read(6), QByteArray(" 65 65"));
    QVERIFY(saved.seek(3 * Length - 4));
    QCOMPARE(saved.readAll(), QByteArray("5 65\r\n"));
}

namespace {

int ChildMain(int argc, char** argv)
{
    return SaveUnderLimit(argc, argv);
}

}  // namespace

CHARCODES_TEST_MAIN_WITH_CHILD(AsciiFormatTest, ChildFlag, ChildMain)

#include "tst_asciiformat.moc"
