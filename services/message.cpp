// SPDX-License-Identifier: MIT
#include "services/message.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

// Derives the program's title from its file path and shows text in a modal box. The text is split
// at line breaks, each paragraph is packed word by word into lines by measured pixel width, and a
// word too wide for a line is cut inside. The label sizes itself and paints from that same line
// breaking, so the two agree. The box runs its own event loop until it is closed.
QString ApplicationTitle()
{
    return ApplicationTitleFor(QCoreApplication::applicationFilePath());
}

QString ApplicationTitleFor(const QString& programPath)
{
    QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    // A name that starts with a full stop, such as ".tool", is cut to nothing above and gives an
    // empty title.
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

namespace {

// The longest start of `word` no wider than `width`, cut after its last "/"
// where there is one after the first character; at least one character, so
// that the text always moves on, and never half of a surrogate pair.
qsizetype FittingStart(QStringView word, const QFontMetrics& metrics, int width)
{
    // Binary search for the longest start that fits. A length of 1 is never measured, so one
    // character is returned even when it is too wide.
    qsizetype low = 1, high = word.size();
    while (low < high) {
        // Rounded up so that low moves on: with low 4 and high 5, rounding down would give 4 again
        // and loop for ever.
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(word.left(middle).toString()) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // If 12 characters of "/usr/share/file" fit, their last slash is at index 10, so the cut moves
    // back to 11 and leaves "/usr/share/".
    const qsizetype slash = word.left(low).lastIndexOf(u'/');
    if (slash > 0 && low < word.size())
        low = slash + 1;
    if (low < word.size() && word[low].isLowSurrogate() && low > 1)
        --low;
    return low;
}

void BreakParagraph(
    const QString& paragraph, const QFontMetrics& metrics, int width, QStringList& lines)
{
    const QStringList words = paragraph.split(u' ');
    QString line;
    bool lineStarted = false;
    for (const QString& word : words) {
        // Splitting keeps empty words, so runs of spaces are rebuilt here; lineStarted tells a
        // line holding an empty first word from one not begun, which keeps a leading space.
        const QString joined = lineStarted ? line + u' ' + word : word;
        if (metrics.horizontalAdvance(joined) <= width) {
            line = joined;
            lineStarted = true;
            continue;
        }
        if (lineStarted)
            lines << line;
        QStringView rest(word);
        // Each cut takes at least one character, so this ends; a last character wider than the
        // width stays. What is left opens the next line, and later words may join it.
        while (rest.size() > 1 && metrics.horizontalAdvance(rest.toString()) > width) {
            const qsizetype cut = FittingStart(rest, metrics, width);
            lines << rest.left(cut).toString();
            rest = rest.mid(cut);
        }
        line = rest.toString();
        lineStarted = true;
    }
    // An empty paragraph is one empty word, so it still gives a blank line.
    lines << line;
}

// The box's text: shows the broken lines, while text() stays the text as
// given, the one thing the box says.
class MessageText : public QLabel {
public:
    MessageText(const QString& text, int width, QWidget* parent)
        : QLabel(text, parent)
        , width_(width)
    {
        setTextFormat(Qt::PlainText);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        int widest = 0;
        const QStringList lines = shownLines();
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return QSize(widest, int(lines.size()) * metrics.lineSpacing());
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QFontMetrics metrics = fontMetrics();
        // drawText takes the baseline, not the top of the line.
        int y = metrics.ascent();
        for (const QString& line : shownLines()) {
            painter.drawText(0, y, line);
            y += metrics.lineSpacing();
        }
    }

private:
    // Broken afresh on each call, so size and drawing both follow a change of font.
    QStringList shownLines() const { return MessageLines(text(), fontMetrics(), width_); }

    int width_;
};

QScreen* ScreenForMessage()
{
    if (QWidget* active = QApplication::activeWindow())
        if (QScreen* s = active->screen())
            return s;
    return QGuiApplication::primaryScreen();
}

}  // namespace

QStringList MessageLines(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n'))
        BreakParagraph(paragraph, metrics, width, lines);
    return lines;
}

void ShowMessage(const QString& text)
{
    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ShowMessage"));
    box.setWindowTitle(ApplicationTitle());
    box.setWindowFlags(
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    box.setModal(true);

    QScreen* screen = ScreenForMessage();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);

    auto* label = new MessageText(text, available.width() / 2, &box);
    label->setObjectName(QStringLiteral("text"));

    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(label);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Centring reads the box's rect, so the size must be settled first.
    box.adjustSize();
    box.move(available.center() - box.rect().center());
    ok->setFocus();
    // A busy cursor of the interrupted command must not hide that the box
    // waits for the user.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    // Takes off the arrow pushed above, which brings the command's own cursor back.
    if (busy)
        QGuiApplication::restoreOverrideCursor();
}
