// SPDX-License-Identifier: MIT
#include "cli/say.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace cli {

namespace {

// The length of the valid UTF-8 sequence at `at` and its code point, or 0.
int Sequence(const QByteArray& bytes, qsizetype at, char32_t& point)
{
    // Bytes are compared as unsigned, because where plain char is signed a byte such as 0xD0 would
    // be negative and pass the test for ASCII below.
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byte(at);
    int length;
    char32_t least;
    if (first < 0x80) {
        point = first;
        return 1;
    }
    // 0xC0 and 0xC1 are left out, since they could only begin a longer form of an ASCII character.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        least = 0x80;
        point = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        least = 0x800;
        point = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        least = 0x10000;
        point = first & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid; this must be checked before the loop
    // reads its continuation bytes.
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: D0 96 gives 0x10, then 0x10 << 6 | 0x16 = 0x416.
        point = point << 6 | (next & 0x3F);
    }
    // The lead byte alone does not rule out overlong forms (E0 80 80), values past the last code
    // point (F4 90 80 80) or surrogates (ED A0 80).
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

// Valid characters are kept and every other byte becomes \xNN, so a line feed in a file name
// cannot split a message into two lines.
QString Printable(const QByteArray& bytes)
{
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t point = 0;
        const int length = Sequence(bytes, at, point);
        // A C1 control takes two bytes and is escaped in two rounds: C2 85 gives \xc2, then 85,
        // which cannot start a sequence, gives \x85.
        const bool control = point < 0x20 || (point >= 0x7F && point < 0xA0);
        if (length > 0 && !control) {
            text += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
            continue;
        }
        text += QStringLiteral("\\x%1").arg(
            uint(static_cast<unsigned char>(bytes[at])), 2, 16, QChar(u'0'));
        // Only one byte is passed over, so a valid character right after a bad byte is still
        // found.
        ++at;
    }
    return text;
}

QString Reason(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("нет такого файла или папки");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет доступа");
    case EISDIR:
        return QStringLiteral("это папка");
    case ENOTDIR:
        return QStringLiteral("часть пути не папка");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок");
    case ENOSPC:
        return QStringLiteral("нет места на устройстве");
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
    case EFBIG:
        return QStringLiteral("файл слишком велик");
    case EROFS:
        return QStringLiteral("файловая система только для чтения");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case ENOMEM:
        return QStringLiteral("недостаточно памяти");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("нет такого устройства");
    case ETXTBSY:
        return QStringLiteral("файл занят");
    case EBADF:
        return QStringLiteral("не открыт");
    case EINVAL:
        return QStringLiteral("не поддерживается для этого файла");
    default:
        break;
    }
    // An error without a text of its own is shown by its symbolic name, such as EPIPE, or by its
    // number when the C library knows no name for it.
    const char* name = error > 0 ? ::strerrorname_np(error) : nullptr;
    return QStringLiteral("системная ошибка %1")
        .arg(name ? QString::fromLatin1(name) : QString::number(error));
}

void Say(const QString& text)
{
    const QByteArray line = (QStringLiteral("charcodes: ") + text + u'\n').toUtf8();
    qsizetype done = 0;
    // One write may take only part of the line, so the rest is sent from where it stopped.
    while (done < line.size()) {
        const ssize_t put =
            ::write(STDERR_FILENO, line.constData() + done, std::size_t(line.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;  // nothing more can be said
        done += put;
    }
}

}  // namespace cli
