// SPDX-License-Identifier: MIT
// Reading a file on several threads gives exactly its bytes, whatever its
// size against the pieces, tells of each byte once as it lands, and tells
// the truth about a file cut short, a failed read and a stopped one.
#include "disk/parallelread.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// 8 MiB, 8388608 bytes. The sizes in the tests are counted in this unit, so the rows at a piece's
// edge test that edge only while the reader cuts its work the same way.
constexpr std::size_t Piece = std::size_t(8) << 20;

std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; i += 8) {
        const std::uint64_t v = random();
        // The last word is cut where n is not a multiple of 8: for n = 13 the second word fills
        // only bytes 8 to 12.
        for (std::size_t k = 0; k < 8 && i + k < n; ++k)
            s[i + k] = char(v >> (8 * k));
    }
    return s;
}

// Hands back the descriptor open at offset 0; the caller closes it. O_TRUNC matters because the
// rows of readsEveryByte write to the same name, and a longer earlier file would otherwise leave
// its tail.
int WriteFile(const QString& path, const std::string& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

}  // namespace

class ParallelReadTest : public QObject {
    Q_OBJECT
private slots:
    void readsEveryByte_data();
    void readsEveryByte();
    void fileCutShortGivesWhatItHolds();
    void failedReadIsReported();
    void progressCountsUpAndCanStop();

private:
    QTemporaryDir dir_;
};

void ParallelReadTest::readsEveryByte_data()
{
    QTest::addColumn<qulonglong>("size");
    QTest::newRow("empty") << qulonglong(0);
    QTest::newRow("one byte") << qulonglong(1);
    QTest::newRow("a piece less one") << qulonglong(Piece - 1);
    QTest::newRow("a piece") << qulonglong(Piece);
    QTest::newRow("a piece and one") << qulonglong(Piece + 1);
    QTest::newRow("many pieces, on threads") << qulonglong(9 * Piece + 12345);
}

void ParallelReadTest::readsEveryByte()
{
    QFETCH(qulonglong, size);
    const std::string bytes = RandomBytes(size, unsigned(size));
    const int fd = WriteFile(dir_.filePath(QStringLiteral("f")), bytes);
    // The sixteen bytes past the size stay 'x' unless the read runs over its end.
    std::string read(size + 16, 'x');
    QCOMPARE(ReadInParallel(fd, read.data(), size), std::int64_t(size));
    ::close(fd);
    QVERIFY(read.compare(0, size, bytes) == 0);
    QCOMPARE(read.substr(size), std::string(16, 'x'));

    // Told of as they land: each byte once, in runs of at most a megabyte,
    // each already in place when told of.
    std::mutex telling;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    // A flag and not QVERIFY inside the callback: a failed QVERIFY returns only from the function
    // it stands in, here the lambda, and the test would go on.
    bool inPlace = true;
    std::string again(size + 16, 'x');
    const int fd2 =
        ::open(QFile::encodeName(dir_.filePath(QStringLiteral("f"))).constData(), O_RDONLY);
    QCOMPARE(ReadInParallel(fd2, again.data(), size, {},
                 [&](std::size_t at, std::size_t length) {
                     const std::lock_guard lock(telling);
                     runs.emplace_back(at, length);
                     inPlace = inPlace && again.compare(at, length, bytes, at, length) == 0;
                 }),
        std::int64_t(size));
    ::close(fd2);
    QVERIFY(inPlace);
    // Threads finish in no set order. Once sorted by offset, each run must start where the last
    // one ended: a start above covered is a gap, one below it an overlap.
    std::sort(runs.begin(), runs.end());
    std::size_t covered = 0;
    for (const auto& [at, length] : runs) {
        QCOMPARE(at, covered);
        QVERIFY(length > 0 && length <= (std::size_t(1) << 20));
        covered += length;
    }
    // Catches a missing tail, which the loop cannot see. For the empty file there are no runs and
    // covered stays 0.
    QCOMPARE(covered, std::size_t(size));
}

void ParallelReadTest::fileCutShortGivesWhatItHolds()
{
    // The size was taken before another program cut the file.
    const std::size_t held = 3 * Piece + 7;
    const std::string bytes = RandomBytes(held, 7);
    const int fd = WriteFile(dir_.filePath(QStringLiteral("cut")), bytes);
    // Room for nine pieces where the file ends 7 bytes into the fourth, so the later ones have
    // nothing to read.
    std::string read(9 * Piece, '\0');
    QCOMPARE(ReadInParallel(fd, read.data(), read.size()), std::int64_t(held));
    ::close(fd);
    QVERIFY(read.compare(0, held, bytes) == 0);
}

void ParallelReadTest::failedReadIsReported()
{
    const QString path = dir_.filePath(QStringLiteral("w"));
    ::close(WriteFile(path, "abc"));
    // A descriptor open for writing only makes the read fail with EBADF even for root, whom
    // permission bits would not stop.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    char buffer[8];
    errno = 0;
    QCOMPARE(ReadInParallel(fd, buffer, 3), std::int64_t(-1));
    QCOMPARE(errno, EBADF);
    ::close(fd);
}

void ParallelReadTest::progressCountsUpAndCanStop()
{
    const std::size_t size = 12 * Piece;
    const int fd = WriteFile(dir_.filePath(QStringLiteral("p")), RandomBytes(size, 3));
    std::string read(size, '\0');
    // Filled without a lock, so the progress calls must come one at a time; the calls that tell of
    // landed bytes are locked above.
    std::vector<std::size_t> seen;
    QCOMPARE(ReadInParallel(fd, read.data(), size, [&](std::size_t done) { seen.push_back(done); }),
        std::int64_t(size));
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QCOMPARE(seen.back(), size);

    int calls = 0;
    bool stopped = false;
    try {
        // The exception leaves the callback on its second call and must reach this caller, with
        // the count still under 12, the number of pieces in the file.
        ReadInParallel(fd, read.data(), size, [&](std::size_t) {
            if (++calls == 2)
                throw std::runtime_error("stop");
        });
    } catch (const std::runtime_error&) {
        stopped = true;
    }
    ::close(fd);
    QVERIFY(stopped);
    QVERIFY2(calls < int(size / Piece), "the read went on after it was stopped");
}

QTEST_GUILESS_MAIN(ParallelReadTest)
#include "tst_parallelread.moc"
