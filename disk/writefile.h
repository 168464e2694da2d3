// SPDX-License-Identifier: MIT
#pragma once
// Writing the output pane to a file without ever losing the file already
// there, and without ever calling a failed write a success.

#include <QByteArray>
#include <QList>

#include <functional>

class QIODevice;

namespace disk {

// Writes its whole content to `device`, from the first byte, each time it is
// called: an in-place save calls it once to count the bytes and once to write
// them. Throws FileError when it cannot go on.
using SaveContent = std::function<void(QIODevice& device)>;

// Asked before a file is written in place with no copy of its old text
// beside it, when a failure or a crash half-way would leave neither text;
// true to write all the same.
using MayRiskOldText = std::function<bool()>;

// Called once when a save is about to write over the old file itself, past
// which it cannot be stopped without leaving neither text. It may throw to
// stop the save, which then changes nothing.
using BeforeOverwrite = std::function<void()>;

enum class SaveOutcome {
    Saved,  // the file holds exactly the content and is on disk
    NotSynced,  // the file holds the content, but the system could not say it is on disk
    Failed,
    Declined,  // the user chose not to risk the old text; nothing changed
};

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Failed;
    // A copy of the old text left beside the file, because the file itself
    // may no longer hold it: the user is to be told where it is.
    QByteArray backup;
    // Failed half-way through writing in place with no copy left: the file
    // holds neither text.
    bool oldTextLost = false;

    explicit operator bool() const { return outcome == SaveOutcome::Saved; }
};

// Writes what `content` gives to the file the system names `path`.
//
// Symbolic links are followed; the file they name is written and the links
// stay. What is found there must be a regular file or nothing: a folder, a
// device, a FIFO, a socket or a loop of links is refused and left alone, and
// so is a file the user may not write, and a link that someone else may
// have planted in a shared folder (see ResolveSaveTarget). The path is
// looked up once; should it lead elsewhere before the file is changed, the
// save fails and changes nothing.
//
// The new text goes to a temporary file beside the target, which takes the
// old file's owner, group, permission bits and extended attributes and then
// replaces it by rename. A file with several hard links, and one whose copy
// could not be made the same (a folder that takes no new file, an owner the
// user may not give away), is written in place instead: first a copy of its
// old text is made beside it, removed again once the new text is on disk,
// and its full new size is reserved, so a full disk is found before any old
// byte is overwritten. Where no copy can be made, `mayRisk` is asked first;
// without it such a save is declined.
//
// A temporary file is locked while its save lives and named after its
// target, so that leftovers of a save that was killed are removed by the
// next save of the same file.
//
// On Failed the old file is as it was, byte for byte, and no file of ours is
// left, unless `backup` names the copy that holds its old text, or
// `oldTextLost` says it is gone.
SaveResult WriteFile(const QByteArray& path, const SaveContent& content,
    const MayRiskOldText& mayRisk = {}, const BeforeOverwrite& beforeOverwrite = {});

// The copies of its old text that saves of `path` left beside the file it
// names (a save killed while writing in place, or one that kept the copy for
// the user), as paths to show: plain files of the user's own or of the
// file's owner, that only their owner may read, with no other name, and
// that no save under way holds. Found as a save finds the file; nothing is
// removed, for the user is to decide.
QList<QByteArray> LeftBackups(const QByteArray& path);

}  // namespace disk
