#pragma once
// The output pane: a read-only view over lines of bytes that lays out and
// draws only the lines in sight, so that showing the codes of a large file
// costs no more than showing a screenful.
//
// It shows either lines of its own (put in by setLines or append) or the
// lines of a LineSource, produced on demand when drawn, copied or saved.
// Control bytes inside a line are drawn as visible symbols, never as line
// breaks: the pane's lines are exactly the lines that were put in.

#include "platform/linelist.h"

#include <QAbstractScrollArea>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

// Lines made on demand, for instance the codes of the input pane's lines.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual int lineCount() const = 0;
    virtual std::string line(int index) const = 0;
    // The length in bytes of the longest line, or a close upper bound of it.
    virtual std::size_t maxLineLength() const = 0;
    // Every line in order; override when a walk is cheaper than line(i).
    virtual void forEachLine(const std::function<void(std::string_view)>& visit) const;
};

class OutputPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit OutputPane(QWidget* parent = nullptr);
    ~OutputPane() override;

    // count, line, append, clear, as LineList states. append onto a source
    // first takes the source's lines as the pane's own.
    LineList& lines();
    const LineList& lines() const;

    // Replaces what the pane shows.
    void setLines(std::vector<std::string> lines);
    // Shows `source` from now on. Call sourceChanged() after the source's
    // lines changed; setLines, append or clear let go of it.
    void showSource(std::shared_ptr<const LineSource> source);
    void sourceChanged();

    // Writes every line followed by CR LF, byte for byte, and nothing else.
    // Throws FileError when a write fails.
    void SaveToFile(QIODevice& device) const;

    QString selectedText() const;  // real characters, lines joined by "\n"
    void selectAll();
    void copy() const;

};
