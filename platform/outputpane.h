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

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;
class QPainter;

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

// Looks: the background is the palette's Base colour, the text its Text
// colour, a selection Highlight and HighlightedText; the font is the
// widget's font. The window sets these.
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

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Lines;
    friend class Lines;

    // A place between two bytes: line, and bytes before it in that line.
    struct Place {
        int line = 0;
        int column = 0;
        auto operator<=>(const Place&) const = default;
    };

    int lineCount() const;
    std::string lineAt(int index) const;
    void appendLine(std::string_view line);
    void clearLines();
    void takeSourceLines();
    void resetSelection();

    void measureFont();
    double widthOf(std::string_view line) const;
    double xOf(std::string_view line, int column) const;
    int columnAt(std::string_view line, double x) const;
    void updateContentWidth();
    void widenTo(double width);
    void updateScrollBars();
    int visibleLines() const;
    Place placeAt(const QPoint& point) const;
    Place clamped(Place place) const;
    Place endPlace() const;
    void moveCaret(Place to, bool extend);
    void ensureCaretVisible();
    void drawLine(QPainter& painter, std::string_view line, int index, int y, Place from, Place to);

    std::unique_ptr<Lines> lines_;
    std::vector<std::string> own_;
    std::shared_ptr<const LineSource> source_;
    Place anchor_;
    Place caret_;
    bool selecting_ = false;

    std::array<double, 256> advance_{};  // width of each byte's character
    double codeCharWidth_ = 8;           // a code line's widest character
    int lineHeight_ = 16;
    double contentWidth_ = 0;            // the widest line, in pixels
};
