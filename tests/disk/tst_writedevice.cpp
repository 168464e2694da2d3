// SPDX-License-Identifier: MIT
// The writer a save puts its bytes through: every byte lands where the
// descriptor stood, whatever it is, and what is written is on its way to the
// disk before the save's fsync, not all of it left for the fsync to write;
// and a save over a file lets the old text's memory go before it writes.

#include "disk/writedevice.h"
#include "disk/writefile.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qint64 Step = disk::DescriptorWriter::WritebackStep;

std::string Pattern(qint64 size)
{
    std::string bytes(std::size_t(size), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + (i * 7 + i / 4093) % 26);
    return bytes;
}

// Writes `bytes` through the writer in calls of `call` bytes.
bool WriteThrough(int fd, const std::string& bytes, qint64 call)
{
    disk::DescriptorWriter writer(fd);
    for (qint64 done = 0; done < qint64(bytes.size()); done += call) {
        const qint64 size = std::min(call, qint64(bytes.size()) - done);
        if (writer.write(bytes.data() + done, size) != size)
            return false;
    }
    return !writer.failed() && writer.written() == qint64(bytes.size());
}

std::string ReadAll(int fd)
{
    std::string all;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return all;
        all.append(buffer, std::size_t(got));
    }
}

// The page cache's count of a file's pages, by cachestat(2).
struct PageCounts {
    std::uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
};
struct PageRange {
    std::uint64_t offset, length;
};
#ifndef SYS_cachestat
#define SYS_cachestat 451
#endif

bool CountPages(int fd, PageCounts& counts)
{
    PageRange whole {0, 0};
    return ::syscall(SYS_cachestat, fd, &whole, &counts, 0) == 0;
}

}  // namespace

class WriteDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void everyByteLandsWhereTheDescriptorStood_data();
    void everyByteLandsWhereTheDescriptorStood();
    void writtenPagesGoToDiskBeforeTheSync();
    void theOldTextLeavesMemoryBeforeTheNewIsWritten();
};

void WriteDeviceTest::everyByteLandsWhereTheDescriptorStood_data()
{
    QTest::addColumn<QString>("to");  // "file", "file past its start" or "pipe"
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("call");
    for (const QString to : {"file", "file past its start", "pipe"}) {
        QTest::addRow("%s, just short of a step", qPrintable(to)) << to << Step - 1 << Step;
        QTest::addRow("%s, a step and a byte", qPrintable(to)) << to << Step + 1 << qint64(1 << 20);
        QTest::addRow("%s, steps crossed mid-call", qPrintable(to))
            << to << 3 * Step + 17 << qint64(777777);
    }
}

// A writer on a descriptor that is not at the file's start leaves the bytes
// before it alone; on a pipe, which has no offsets to hand to the disk, it
// writes all the same.
void WriteDeviceTest::everyByteLandsWhereTheDescriptorStood()
{
    QFETCH(QString, to);
    QFETCH(qint64, size);
    QFETCH(qint64, call);
    const std::string bytes = Pattern(size);
    if (to == "pipe") {
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        std::string read;
        std::thread reader([&] { read = ReadAll(ends[0]); });
        const bool written = WriteThrough(ends[1], bytes, call);
        ::close(ends[1]);
        reader.join();
        ::close(ends[0]);
        QVERIFY(written);
        QVERIFY(read == bytes);
        return;
    }
    QTemporaryDir dir;
    const std::string path = QFile::encodeName(dir.filePath("out")).toStdString();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    const std::string before = to == "file" ? std::string() : std::string(1000, '#');
    QCOMPARE(::write(fd, before.data(), before.size()), ssize_t(before.size()));
    const bool written = WriteThrough(fd, bytes, call);
    QCOMPARE(::lseek(fd, 0, SEEK_SET), off_t(0));
    const std::string all = ReadAll(fd);
    ::close(fd);
    QVERIFY(written);
    QCOMPARE(all.size(), before.size() + bytes.size());
    QVERIFY(all == before + bytes);
}

// Of a file written in many steps, no more than the last step is still
// dirty when the writer is done, where the same bytes written straight to
// the file are all still dirty: the writer has handed the rest to the disk.
void WriteDeviceTest::writtenPagesGoToDiskBeforeTheSync()
{
    QTemporaryDir dir;
    const std::string bytes = Pattern(6 * Step + 12345);
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::uint64_t pages = std::uint64_t((qint64(bytes.size()) + page - 1) / page);
    PageCounts plain {}, handed {};
    {
        const std::string path = QFile::encodeName(dir.filePath("plain")).toStdString();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        const bool counted = CountPages(fd, plain);
        const int error = errno;
        ::close(fd);
        if (!counted && (error == ENOSYS || error == EPERM))
            QSKIP("the system does not count a file's pages");
        QVERIFY(counted);
    }
    // Where the system keeps no dirty pages (a file system in memory) or
    // writes them back by itself at once, there is nothing to see.
    if (plain.dirty < pages / 2)
        QSKIP("this file system leaves no written pages dirty to compare with");
    const std::string path = QFile::encodeName(dir.filePath("handed")).toStdString();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    const bool written = WriteThrough(fd, bytes, qint64(1 << 20));
    const bool counted = CountPages(fd, handed);
    ::fsync(fd);
    ::close(fd);
    QVERIFY(written);
    QVERIFY(counted);
    const std::uint64_t lastStep = std::uint64_t(Step / page) + 1;
    QVERIFY2(handed.dirty <= lastStep,
        qPrintable(QStringLiteral("%1 of %2 pages still dirty").arg(handed.dirty).arg(pages)));
}

// While the new text is written, the old file (still under its name) has
// no pages left in memory, where before the save all of it had; the save
// then gives the new text and nothing of the old.
void WriteDeviceTest::theOldTextLeavesMemoryBeforeTheNewIsWritten()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("f.ASCII"));
    const std::string old = Pattern(2 * Step + 5);
    {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, old.data(), old.size()), ssize_t(old.size()));
        QCOMPARE(::fsync(fd), 0);
        ::close(fd);
    }
    const auto cachedPages = [&](std::uint64_t& cached) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        PageCounts counts {};
        const bool counted = fd >= 0 && CountPages(fd, counts);
        if (fd >= 0)
            ::close(fd);
        cached = counts.cached;
        return counted;
    };
    std::uint64_t before = 0;
    if (!cachedPages(before))
        QSKIP("the system does not count a file's pages");
    const long page = ::sysconf(_SC_PAGESIZE);
    if (before < std::uint64_t(qint64(old.size()) / page / 2))
        QSKIP("this file system keeps no written pages in memory");
    std::uint64_t during = ~std::uint64_t(0);
    bool counted = false;
    const std::string codes = " 1 2 3\r\n";
    const disk::SaveResult result = disk::WriteFile(path, [&](QIODevice& device) {
        counted = cachedPages(during);
        device.write(codes.data(), qint64(codes.size()));
    });
    QVERIFY(result.outcome == disk::SaveOutcome::Saved);
    QVERIFY(counted);
    QCOMPARE(during, std::uint64_t(0));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const std::string now = ReadAll(fd);
    ::close(fd);
    QVERIFY(now == codes);
}

QTEST_GUILESS_MAIN(WriteDeviceTest)
#include "tst_writedevice.moc"
