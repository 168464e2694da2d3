// SPDX-License-Identifier: MIT
#include "cli/job.h"
#include "cli/linestream.h"
#include "cli/say.h"
#include "cli/utf8input.h"

#include "disk/writefile.h"
#include "services/fileerror.h"

#include <QIODevice>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

// The status of an -o whose file holds the new text, which the system could
// not say is on disk: neither a success nor a file left as it was.
constexpr int NotSyncedStatus = 3;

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
        struct stat status { };
        if (::fstat(fd_, &status) != 0)
            error_ = errno;
        else if (S_ISDIR(status.st_mode))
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

private:
    int fd_ = -1;
    bool owned_ = true;
    int error_ = 0;
};

enum class Outcome { Done, InputFailed, OutputFailed };

// Every line of one file, converted as it comes: the output of each piece is
// written before the next is read, so a pipe's text is answered as it
// arrives.
// Bytes of text passed on to `stream` in pieces it can take.
bool Feed(std::string_view bytes, LineStream& stream, Output& output)
{
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), LineStream::PieceSize);
        std::memcpy(stream.piece(), bytes.data(), n);
        if (!output.put(stream.convert(n)))
            return false;
        bytes.remove_prefix(n);
    }
    return true;
}

Outcome ConvertFile(const QByteArray& name, LineStream& stream, Utf8Input* utf8, Output& output)
{
    const Input input(name);
    if (input.error()) {
        Say(Shown(name) + QStringLiteral(": не удается открыть: ") + Reason(input.error()));
        return Outcome::InputFailed;
    }
    Outcome outcome = Outcome::Done;
    for (;;) {
        const ssize_t size = ::read(input.fd(), stream.piece(), LineStream::PieceSize);
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0) {
            Say(Shown(name) + QStringLiteral(": ошибка чтения: ") + Reason(errno));
            outcome = Outcome::InputFailed;
            break;
        }
        if (size == 0)
            break;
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
    return outcome;
}

// Every input in turn, each a text of its own: a last line without a break
// ends with its file and is never joined to the next file's first line.
// False when the run must end for a failed output; `inputFailed` is set
// when any input could not be read.
bool ConvertAll(const Job& job, Output& output, bool& inputFailed)
{
    LineStream stream(job.direction, job.radix, job.lf);
    Utf8Input utf8;
    const QByteArrayList standardInput {QByteArrayLiteral("-")};
    for (const QByteArray& name : job.inputs.isEmpty() ? standardInput : job.inputs) {
        const Outcome outcome = ConvertFile(name, stream, job.fromUtf8 ? &utf8 : nullptr, output);
        if (outcome == Outcome::OutputFailed)
            return false;
        inputFailed = inputFailed || outcome == Outcome::InputFailed;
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

int RunToFile(const Job& job)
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
    bool inputFailed = false;
    if (!ConvertAll(job, output, inputFailed))
        return 1;
    // A save that would hold less than every input leaves the file as it was.
    if (inputFailed) {
        Say(shown + QStringLiteral(": не сохранен, файл остался прежним"));
        return 1;
    }

    // WriteFile may call for the content twice (an in-place save counts it
    // first), so it is copied from the temporary file each time.
    int readError = 0;
    const files::SaveContent content = [&](QIODevice& device) {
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
    const files::SaveResult saved = files::WriteFile(job.output, content);
    if (saved)
        return 0;
    const int error = errno;
    // Where the old text is now, when the file itself may no longer hold it.
    const QString backup = saved.backup.isEmpty()
        ? QString()
        : QStringLiteral("; прежний текст остался в файле ") + Printable(saved.backup);
    if (saved.outcome == files::SaveOutcome::NotSynced) {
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

int RunToStandardOutput(const Job& job)
{
    Output output(STDOUT_FILENO, StandardOutputName, QStringLiteral(": ошибка записи: "));
    bool inputFailed = false;
    if (!ConvertAll(job, output, inputFailed))
        return 1;
    // A file system may report a failed write only when the file closes.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR && errno != EBADF) {
        if (errno == EPIPE)
            _exit(128 + SIGPIPE);
        Say(StandardOutputName + QStringLiteral(": ошибка записи: ") + Reason(errno));
        return 1;
    }
    return inputFailed ? 1 : 0;
}

}  // namespace

int Run(const Job& job)
{
    // A reader that goes away ends the program, as it ends any filter,
    // whatever the parent left the signal set to.
    std::signal(SIGPIPE, SIG_DFL);
    return job.output.isEmpty() ? RunToStandardOutput(job) : RunToFile(job);
}

}  // namespace cli
