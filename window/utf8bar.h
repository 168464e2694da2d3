// SPDX-License-Identifier: MIT
#pragma once
// The bar above the input pane that Open shows when the file it loaded looks
// like UTF-8 text: the pane holds the file's bytes, one character and one
// code each, so every letter of more than one byte shows as several. The
// bar's button puts the file's text, in Windows-1251, in place of the bytes
// as one edit that undo takes back: turned where it lies when the pane still
// holds the bytes as loaded, else read from the file again.
// Nothing is ever written to the file. The window places the bar and makes
// room for it while it shows (see Placed).

#include "disk/filename.h"

#include <QFrame>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <optional>

class InputPane;
class TextDocument;
namespace disk {
class ReadableFile;
}
class QLabel;
class QPushButton;

// Whether the bytes in the pane look like UTF-8 text (text/utf8.h) with at
// least one character of several bytes; ASCII alone reads the same either
// way and is not offered. Stops at the first byte that is not text.
bool HoldsUtf8Text(const TextDocument& document);

class Utf8Bar : public QFrame {
    Q_OBJECT
public:
    // Its size as laid out, and its buttons' places in it, in the window's
    // designed pixels.
    static constexpr int Height = 36;
    static constexpr QRect ShowButtonPlace(int barWidth) { return {barWidth - 252, 5, 164, 25}; }
    static constexpr QRect CloseButtonPlace(int barWidth) { return {barWidth - 84, 5, 80, 25}; }

    explicit Utf8Bar(InputPane& pane, QWidget* parent = nullptr);

    // After Open has loaded `file` into the pane: offers to show it as UTF-8
    // text when it looks like that, and hides the bar when it does not.
    void offerFor(const disk::FileName& file);
    // Hides the bar: New, a close of it, or an edit once the text is shown.
    void dismiss();

    // A pause after every part of the held text looked at before it is
    // turned where it lies, for tests that cancel the look half-way. None
    // unless a test sets one.
    static void SetTurnPauseForTests(int milliseconds);

    QLabel* message() const { return message_; }
    QPushButton* showButton() const { return show_; }
    QPushButton* closeButton() const { return close_; }

signals:
    // Shown or hidden: the window lays its controls out again.
    void placementChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What identifies the file as it was when offered: a file that has
    // changed since is not read as the text that was offered.
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        // A rewrite can set the modification time back (cp -p, touch -r),
        // but not the change time.
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(int descriptor);

    void showAsText();
    // The file's text in place of the pane's. `missing`: how many of its
    // characters became "?"; none when the file is not the one offered any
    // more. Nothing at all when the user cancelled the long read.
    struct Converted {
        std::optional<std::size_t> missing;
    };
    std::optional<Converted> convert(const disk::ReadableFile& file);
    void setMessage(const QString& text);
    void placeChildren();

    InputPane& pane_;
    disk::FileName file_;
    Stamp stamp_;
    // The document's change count when the offer was made: while it stays,
    // the pane holds the file's text as it was loaded.
    std::uint64_t offeredAt_ = 0;
    QLabel* message_;
    QPushButton* show_;
    QPushButton* close_;
    bool shown_ = false;  // the file's text is shown, and the bar says so
};
