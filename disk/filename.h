// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace disk {

// A path as the system names it, and as the user is shown it. The system's
// name is bytes and need not be UTF-8; Qt turns bytes that are not UTF-8 into
// U+FFFD, and that text no longer names the file. So the bytes are what is
// kept and used, and the text is only shown.
class FileName {
public:
    FileName() = default;
    // The bytes as the system gives them (a dropped file, the command line).
    static FileName fromLocal(const QByteArray& local);
    // A name that is text already (typed, chosen in a file dialog).
    static FileName fromShown(const QString& path);

    const QByteArray& local() const { return local_; }
    // Readable whatever the bytes: those that are not UTF-8 show as U+FFFD,
    // and a control character as its bytes in the converter's way (\x0a,
    // \x1b), so that a line break cannot split a message nor a character
    // nobody sees hide in a name.
    QString shown() const;
    bool isEmpty() const { return local_.isEmpty(); }
    void clear() { local_.clear(); }

    bool operator==(const FileName&) const = default;

private:
    QByteArray local_;
};

}  // namespace disk
