// SPDX-License-Identifier: MIT
#pragma once

#include "disk/filename.h"

namespace files {

// The path the file command under way is about to use, and the one the
// window's title was last made from. Each command sets the path first, then
// uses it for its probe, its messages, the title and the file operation.
// Both are held whole, however long, and are empty at start.
class FileNameBuffer {
public:
    FileNameBuffer& operator=(const disk::FileName& name)
    {
        name_ = name;
        return *this;
    }
    const disk::FileName& name() const { return name_; }
    const QByteArray& local() const { return name_.local(); }
    QString shown() const { return name_.shown(); }
    bool isEmpty() const { return name_.isEmpty(); }
    // Both, as at start.
    void clear()
    {
        name_.clear();
        titled_.clear();
    }

    // The title has just been made from the path held: its bytes are kept,
    // for a name that is not UTF-8 cannot be read back from the title's text.
    void keepTitled() { titled_ = name_; }
    const disk::FileName& titled() const { return titled_; }

private:
    disk::FileName name_;
    disk::FileName titled_;
};

extern FileNameBuffer CurrentFileName;

}  // namespace files
