/*
 * Loads a file into one string, in a single read when its size is known and in chunks when the
 * device is sequential, throwing FileError on failure.
 */
#include "platform/readfile.h"

#include "platform/fileerror.h"

#include <QFile>

namespace {

QString readError(const QString& path) {
    return QStringLiteral("Не удается прочитать файл ") + path;
}

QString tooLargeError(const QString& path) {
    // Both values go in at once, so a path that contains %1 stays as it is.
    return QStringLiteral("Файл больше %1 МБ не может быть открыт: %2")
        .arg(QString::number(MaxFileSize >> 20), path);
}

}  // namespace

std::string ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(readError(path));
    if (!file.isSequential()) {
        if (file.size() > MaxFileSize)
            throw FileError(tooLargeError(path));
        std::string data(std::size_t(file.size()), '\0');
        const qint64 got = data.empty() ? 0 : file.read(data.data(), qint64(data.size()));
        // Fewer bytes than size() promised is a failure too, so the zero filling never reaches the
        // caller.
        if (file.error() != QFileDevice::NoError || got != qint64(data.size()))
            throw FileError(readError(path));
        return data;
    }
    std::string data;
    constexpr qint64 Chunk = qint64(1) << 20;
    while (true) {
        const QByteArray part = file.read(Chunk);
        // Empty at the end and on a failed read alike; the check after the loop tells them apart.
        if (part.isEmpty())
            break;
        if (qint64(data.size()) + part.size() > MaxFileSize)
            throw FileError(tooLargeError(path));
        data.append(part.constData(), std::size_t(part.size()));
    }
    if (file.error() != QFileDevice::NoError)
        throw FileError(readError(path));
    return data;
}
