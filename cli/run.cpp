// SPDX-License-Identifier: MIT
#include "cli/job.h"
#include "cli/linestream.h"
#include "cli/rawstream.h"
#include "cli/say.h"
#include "cli/utf8input.h"

#include "disk/writefile.h"
#include "services/fileerror.h"

#include <QIODevice>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

// The status of an -o whose file holds the new text, which the system could
// not say is on disk: neither a success nor a file left as it was.
constexpr int NotSyncedStatus = 3;
// The status of a decode that passed over what it could not read as codes,
// its output written all the same.
constexpr int PassedOverStatus = 4;

const QString StandardInputName = QStringLiteral("стандартный ввод");
const QString StandardOutputName = QStringLiteral("стандартный вывод");

QString Shown(const QByteArray& name)
{
    return name == "-" ? StandardInputName : Printable(name);
}

// Where the converted text goes: standard output, or the temporary file a
// save is made from.
class Output {
public:
    Output(int fd, const QString& name, const QString& failure)
        : fd_(fd)
        , name_(name)
        , failure_(failure)
    {
    }

    // False, said once, when the bytes could not all be written.
    bool put(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t done = ::write(fd_, bytes.data(), bytes.size());
            if (done > 0) {
                bytes.remove_prefix(std::size_t(done));
                continue;
            }
            if (done < 0 && errno == EINTR)
                continue;
            const int error = done < 0 ? errno : ENOSPC;
            // Whoever read the output has gone, so there is nobody to tell;
            // SIGPIPE ends the program as it ends cat, unless the signal is
            // blocked.
            if (error == EPIPE)
                _exit(128 + SIGPIPE);
            Say(name_ + failure_ + Reason(error));
            return false;
        }
        return true;
    }

private:
    int fd_;
    QString name_;
    QString failure_;
};

// A file open for reading, closed when it goes unless it is standard input.
class Input {
public:
    explicit Input(const QByteArray& name)
    {
        if (name == "-") {
            fd_ = STDIN_FILENO;
            owned_ = false;
        } else {
            fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        }
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        if (::fstat(fd_, &status_) != 0)
            error_ = errno;
        else if (S_ISDIR(status_.st_mode))
            error_ = EISDIR;
    }
    ~Input()
    {
        if (owned_ && fd_ >= 0)
            ::close(fd_);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    int fd() const { return fd_; }
    // The errno value of why it cannot be read, or 0.
    int error() const { return error_; }
    bool regular() const { return S_ISREG(status_.st_mode); }
    std::uint64_t size() const { return std::uint64_t(status_.st_size); }

private:
    int fd_ = -1;
    bool owned_ = true;
    int error_ = 0;
    struct stat status_ { };
};

// Refused: --skip goes past the end of the input.
enum class Outcome { Done, InputFailed, OutputFailed, Refused };

// What the inputs of a run came to besides the converted text.
struct Tally {
    bool inputFailed = false;
    bool refused = false;
    // Over all inputs, the place being that of the first byte skipped, in
    // `skippedIn`.
    convert::Skipped skipped;
    QString skippedIn;
};

QString Bytes(std::uint64_t count)
{
    const std::uint64_t ten = count % 10, hundred = count % 100;
    const char* word = ten == 1 && hundred != 11                 ? "байт"
        : ten >= 2 && ten <= 4 && (hundred < 12 || hundred > 14) ? "байта"
                                                                 : "байт";
    return QString::number(count) + u' ' + QString::fromUtf8(word);
}

void SayPastEnd(const QString& shown, std::uint64_t skip, std::uint64_t size)
{
    Say(shown + QStringLiteral(": --skip=%1 дальше конца: в нем всего ").arg(skip) + Bytes(size));
}

// A --skip past the end of a file is refused before anything is written;
// what is not a regular file shows its end only once it is read.
bool SkipFits(const Job& job)
{
    if (job.skip == 0)
        return true;
    const QByteArrayList standardInput {QByteArrayLiteral("-")};
    for (const QByteArray& name : job.inputs.isEmpty() ? standardInput : job.inputs) {
        struct stat status { };
        const int got =
            name == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(name.constData(), &status);
        // Standard input may be a file read from part of the way.
        const off_t at = name == "-" ? ::lseek(STDIN_FILENO, 0, SEEK_CUR) : 0;
        if (got != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
            continue;
        const std::uint64_t size = std::uint64_t(status.st_size) - std::uint64_t(at > 0 ? at : 0);
        if (size < job.skip) {
            SayPastEnd(Shown(name), job.skip, size);
            return false;
        }
    }
    return true;
}

// Passes over the first `skip` bytes of `input`, and returns how many there
// were (fewer at the end), or -1 with errno set.
long long SkipBytes(const Input& input, std::uint64_t skip, char* buffer)
{
    // A file of /proc says its size is 0 and is read instead.
    if (input.regular() && input.size() > 0) {
        const off_t at = ::lseek(input.fd(), 0, SEEK_CUR);
        if (at >= 0) {
            const std::uint64_t left = input.size() > std::uint64_t(at) ? input.size() - at : 0;
            const std::uint64_t step = std::min(skip, left);
            if (::lseek(input.fd(), off_t(step), SEEK_CUR) >= 0)
                return (long long)step;
        }
    }
    std::uint64_t done = 0;
    while (done < skip) {
        const ssize_t size = ::read(input.fd(), buffer,
            std::size_t(std::min<std::uint64_t>(skip - done, Stream::PieceSize)));
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0)
            return -1;
        if (size == 0)
            break;
        done += std::uint64_t(size);
    }
    return (long long)done;
}

// Every line of one file, converted as it comes: the output of each piece is
// written before the next is read, so a pipe's text is answered as it
// arrives.
// Bytes of text passed on to `stream` in pieces it can take.
bool Feed(std::string_view bytes, Stream& stream, Output& output)
{
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), Stream::PieceSize);
        std::memcpy(stream.piece(), bytes.data(), n);
        if (!output.put(stream.convert(n)))
            return false;
        bytes.remove_prefix(n);
    }
    return true;
}

Outcome ConvertFile(const QByteArray& name, const Job& job, Stream& stream, Utf8Input* utf8,
    Output& output, Tally& tally)
{
    const Input input(name);
    if (input.error()) {
        Say(Shown(name) + QStringLiteral(": не удается открыть: ") + Reason(input.error()));
        return Outcome::InputFailed;
    }
    if (job.skip > 0) {
        const long long skipped = SkipBytes(input, job.skip, stream.piece());
        if (skipped < 0) {
            Say(Shown(name) + QStringLiteral(": ошибка чтения: ") + Reason(errno));
            return Outcome::InputFailed;
        }
        if (std::uint64_t(skipped) < job.skip) {
            SayPastEnd(Shown(name), job.skip, std::uint64_t(skipped));
            return Outcome::Refused;
        }
    }
    if (!output.put(stream.start(name)))
        return Outcome::OutputFailed;
    Outcome outcome = Outcome::Done;
    for (std::uint64_t left = job.length.value_or(std::numeric_limits<std::uint64_t>::max());
         left > 0;) {
        const ssize_t size = ::read(input.fd(), stream.piece(),
            std::size_t(std::min<std::uint64_t>(left, Stream::PieceSize)));
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0) {
            Say(Shown(name) + QStringLiteral(": ошибка чтения: ") + Reason(errno));
            outcome = Outcome::InputFailed;
            break;
        }
        if (size == 0)
            break;
        left -= std::uint64_t(size);
        if (utf8) {
            if (!Feed(utf8->take(std::string_view(stream.piece(), std::size_t(size))), stream,
                    output))
                return Outcome::OutputFailed;
        } else if (!output.put(stream.convert(std::size_t(size)))) {
            return Outcome::OutputFailed;
        }
    }
    if (utf8 && !Feed(utf8->finish(), stream, output))
        return Outcome::OutputFailed;
    // What was read ends its last line, as a file read to its end does.
    if (!output.put(stream.finish()))
        return Outcome::OutputFailed;
    const convert::Skipped skipped = stream.takeSkipped();
    if (skipped.count > 0) {
        const std::uint64_t before = tally.skipped.count;
        if (before == 0) {
            tally.skipped = skipped;
            tally.skippedIn = Shown(name);
        }
        tally.skipped.count = before + skipped.count;
    }
    return outcome;
}

std::unique_ptr<Stream> MakeStream(const Job& job)
{
    if (!job.raw)
        return std::make_unique<LineStream>(job);
    if (job.direction == Job::Direction::Encode)
        return std::make_unique<RawEncodeStream>(job);
    return std::make_unique<RawDecodeStream>(job);
}

// "пропущено символов, не прочитанных как коды: 3 (первый - "x": in.hex,
// строка 2, позиция 5)": what a decode passed over, said once at the end.
void SaySkipped(const Tally& tally)
{
    const convert::Skipped& skipped = tally.skipped;
    Say(QStringLiteral("пропущено символов, не прочитанных как коды: %1 (первый - \"%2\": %3, "
                       "строка %4, позиция %5)")
            .arg(skipped.count)
            .arg(Printable(QByteArray(1, char(skipped.first))), tally.skippedIn)
            .arg(skipped.line)
            .arg(skipped.column));
}

// Every input in turn, each a text of its own: a last line without a break
// ends with its file and is never joined to the next file's first line.
// False when the run must end, for a failed output or a refused input; the
// tally says which inputs could not be read and what was skipped.
bool ConvertAll(const Job& job, Output& output, Tally& tally)
{
    const std::unique_ptr<Stream> stream = MakeStream(job);
    Utf8Input utf8;
    const QByteArrayList standardInput {QByteArrayLiteral("-")};
    for (const QByteArray& name : job.inputs.isEmpty() ? standardInput : job.inputs) {
        const Outcome outcome =
            ConvertFile(name, job, *stream, job.fromUtf8 ? &utf8 : nullptr, output, tally);
        if (outcome == Outcome::OutputFailed)
            return false;
        if (outcome == Outcome::Refused) {
            tally.refused = true;
            return false;
        }
        tally.inputFailed = tally.inputFailed || outcome == Outcome::InputFailed;
    }
    return true;
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArrayLiteral(".")
        : slash == 0 ? QByteArrayLiteral("/")
                     : path.left(slash);
}

// A file without a name, gone when closed, that holds the converted text
// until it is saved: beside the target, so that a full disk shows while
// converting, else in $TMPDIR or /tmp.
int TemporaryFor(const QByteArray& output, int& error)
{
    QByteArrayList folders {FolderOf(output)};
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        folders << QByteArray(tmp);
    folders << QByteArrayLiteral("/tmp");
    error = 0;
    for (const QByteArray& folder : folders) {
        const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (!error)
            error = errno;
    }
    return -1;
}

// Why a save failed, where WriteFile has left the system's reason in errno
// or the target shows it.
QString SaveError(const QByteArray& path, int error)
{
    // What reading extended attributes leaves behind says nothing here.
    if (error != 0 && error != ENODATA && error != ENOTSUP)
        return Reason(error);
    struct stat status { };
    if (::stat(path.constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return Reason(EISDIR);
        if (!S_ISREG(status.st_mode))
            return QStringLiteral("это не обычный файл");
    }
    return QStringLiteral("файл не удается записать");
}

int RunToFile(const Job& job, Tally& tally)
{
    const QString shown = Printable(job.output);
    const QString notSaved = QStringLiteral(": не сохранен: ");
    int made = 0;
    const int temporary = TemporaryFor(job.output, made);
    if (temporary < 0) {
        Say(shown + QStringLiteral(": не удается создать временный файл: ") + Reason(made));
        return 1;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {temporary};

    Output output(temporary, shown, notSaved);
    if (!ConvertAll(job, output, tally))
        return tally.refused ? 2 : 1;
    // A save that would hold less than every input leaves the file as it was.
    if (tally.inputFailed) {
        Say(shown + QStringLiteral(": не сохранен, файл остался прежним"));
        return 1;
    }

    // WriteFile may call for the content twice (an in-place save counts it
    // first), so it is copied from the temporary file each time.
    int readError = 0;
    const disk::SaveContent content = [&](QIODevice& device) {
        std::vector<char> buffer(std::size_t(1) << 20);
        for (off_t at = 0;;) {
            const ssize_t size = ::pread(temporary, buffer.data(), buffer.size(), at);
            if (size < 0 && errno == EINTR)
                continue;
            if (size < 0) {
                readError = errno;
                throw FileError(QString());
            }
            if (size == 0)
                return;
            if (device.write(buffer.data(), size) != size)
                throw FileError(QString());
            at += size;
        }
    };
    errno = 0;
    const disk::SaveResult saved = disk::WriteFile(job.output, content);
    if (saved)
        return 0;
    const int error = errno;
    // Where the old text is now, when the file itself may no longer hold it.
    const QString backup = saved.backup.isEmpty()
        ? QString()
        : QStringLiteral("; прежний текст остался в файле ") + Printable(saved.backup);
    if (saved.outcome == disk::SaveOutcome::NotSynced) {
        // The file holds the new text; only the system could not say it is
        // on disk.
        Say(shown + QStringLiteral(": записан, но может быть еще не на диске")
            + (error ? QStringLiteral(": ") + Reason(error) : QString()) + backup);
        return NotSyncedStatus;
    }
    const QString why = readError ? Reason(readError) : SaveError(job.output, error);
    if (!backup.isEmpty())
        Say(shown + QStringLiteral(": не сохранен, файл частично перезаписан: ") + why + backup);
    else
        Say(shown + notSaved + why);
    return 1;
}

int RunToStandardOutput(const Job& job, Tally& tally)
{
    Output output(STDOUT_FILENO, StandardOutputName, QStringLiteral(": ошибка записи: "));
    if (!ConvertAll(job, output, tally))
        return tally.refused ? 2 : 1;
    // A file system may report a failed write only when the file closes.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR && errno != EBADF) {
        if (errno == EPIPE)
            _exit(128 + SIGPIPE);
        Say(StandardOutputName + QStringLiteral(": ошибка записи: ") + Reason(errno));
        return 1;
    }
    return tally.inputFailed ? 1 : 0;
}

}  // namespace

int Run(const Job& job)
{
    // A reader that goes away ends the program, as it ends any filter,
    // whatever the parent left the signal set to.
    std::signal(SIGPIPE, SIG_DFL);
    if (!SkipFits(job))
        return 2;
    Tally tally;
    const int status =
        job.output.isEmpty() ? RunToStandardOutput(job, tally) : RunToFile(job, tally);
    if (tally.skipped.count == 0 || status == 2)
        return status;
    SaySkipped(tally);
    return status == 0 ? PassedOverStatus : status;
}

}  // namespace cli
