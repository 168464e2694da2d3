#pragma once
// The input pane: an editable QPlainTextEdit that holds Windows-1251 text.
// Every character it holds is one byte (cp1251 pane form); what the user
// types, pastes or drops is turned into that form as it comes in, so what the
// user sees is what is converted.

#include "platform/linelist.h"

#include <QPlainTextEdit>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

class InputPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit InputPane(QWidget* parent = nullptr);
    ~InputPane() override;

    // count, line, append, clear, as LineList states. append raises the
    // change event like an edit; clear does not.
    LineList& lines();
    const LineList& lines() const;

    // Reads every byte of the file; CR LF, a lone CR and a lone LF each end a
    // line, and a final break stays in the text as it was in the file. When
    // the result equals the pane's text, nothing changes and no change event
    // is raised; otherwise it replaces the text and raises the change event
    // once. Throws FileError when the file cannot be read (see
    // ReadFileBytes); the pane is then unchanged.
    void LoadFromFile(const QString& path);

    // The whole text as bytes, lines joined by CR LF (no break after the
    // last; a text that ends in a break ends in CR LF).
    std::string bytes() const;

    // The length in bytes of the longest line, kept up to date on every edit.
    std::int64_t maxLineLength() const;
    // The length in bytes of line `index` (0 outside the lines).
    std::int64_t lineLength(int index) const;
    // out = bytes [from, from + count) of line `index`, clipped to the line.
    void readLine(int index, std::int64_t from, std::int64_t count, std::string& out) const;
    // Every counted line whole, in order.
    void forEachLine(const std::function<void(std::string_view)>& visit) const;

signals:
    // Every change of the text: each user edit (typing, paste, cut, delete,
    // undo, redo) once, append, and a load that brings a different text.
    // Not raised by clear().
    void changed();
    // Which lines an edit touched, before `changed`: lines [first, first +
    // removed) of the old text became [first, first + added) of the new.
    // Lines here are the pane's blocks, the empty one after a final break
    // included. Raised for every change of the text, clear() too, so that
    // whatever mirrors the lines stays in step.
    void linesReplaced(int first, int removed, int added);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    class Lines;
    friend class Lines;

    void onContentsChange(int position, int charsRemoved, int charsAdded);
    // Rebuilds the block lengths from the whole document and reports every
    // line replaced; `notify` raises the change event as well.
    void replaceAll(int oldBlocks, bool notify);
    void recomputeMax();
    bool sameText(const QString& paneText) const;
    void appendLine(std::string_view line);
    void clearText();

    std::unique_ptr<Lines> lines_;
    std::vector<int> blockLengths_;  // text length of every block
    int maxLength_ = 0;
    bool quiet_ = false;             // a whole-text replacement is under way
};
