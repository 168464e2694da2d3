// SPDX-License-Identifier: MIT
// The panes linked while the output pane shows the codes of the input pane:
// the input selection marks its codes, the output pane follows the input
// caret, and a selection in the output pane selects the characters whose
// codes it touches. Nothing is linked once the output shows other lines.

#include "testmain.h"
#include "typing.h"
#include "window.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <string>

namespace {

using Unit = OutputPane::UnitPlace;

// The text of the marked codes, lines joined by "\n".
std::string MarkedCodes(const OutputPane& pane)
{
    if (!pane.hasMarked())
        return {};
    const LineSource& lines = pane.shownLines();
    const Unit from = pane.markedFrom();
    const Unit to = pane.markedTo();
    std::string text;
    for (int line = from.line; line <= to.line && line < lines.lineCount(); ++line) {
        if (line > from.line)
            text += '\n';
        const std::int64_t begin = line == from.line ? from.unit : 0;
        const std::int64_t end = line == to.line ? to.unit : lines.unitCount(line);
        lines.appendText(line, begin, end - begin, text);
    }
    return text;
}

QRadioButton* RadixButton(TForm1& form, const QString& name)
{
    return name == "Hex" ? form.RadioButton2
        : name == "Bin"  ? form.RadioButton3
                         : form.RadioButton1;
}

bool InSight(const OutputPane& pane, int line, std::int64_t unit)
{
    // The box may be empty, at the end of a line.
    const QRectF box = pane.unitRect(line, unit);
    const QWidget* view = pane.viewport();
    return box.left() >= 0 && box.right() <= view->width() && box.top() >= 0
        && box.bottom() <= view->height();
}

QPoint CentreOf(const OutputPane& pane, int line, std::int64_t unit)
{
    return pane.unitRect(line, unit).center().toPoint();
}

// How many pixels of `area` are neither of the two colours.
int OtherPixels(const QImage& image, QRect area, QColor a, QColor b)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c != a && c != b)
                ++count;
        }
    }
    return count;
}

// The widget's pixels as the window last painted them, not painted anew.
QImage OnScreen(QWidget* widget)
{
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return widget->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class LinkedPanesTest : public QObject {
    Q_OBJECT
    Form form;
    QTemporaryDir folder;

    // Opens `bytes` as a file, as Open does.
    void open(const QByteArray& bytes)
    {
        const QString path = folder.filePath("input.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        form->OpenFile(QFile::encodeName(path));
        form->Memo1->setFocus();
    }

    void keys(Qt::Key key, int times, Qt::KeyboardModifiers modifiers = Qt::ShiftModifier)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(form->Memo1, key, modifiers);
    }

private slots:
    void init() { form = MakeForm(); }
    void cleanup() { form.reset(); }

    void inputSelectionMarksItsCodes_data()
    {
        QTest::addColumn<QString>("radix");
        QTest::addColumn<bool>("across");
        QTest::addColumn<QByteArray>("codes");
        struct Radix {
            const char* name;
            const char* hi;
            const char* across;
        };
        const Radix radixes[] = {
            {"Dec", " 72 105", " 98\n 99 100\n 101"},
            {"Hex", " 48 69", " 62\n 63 64\n 65"},
            {"Bin", " 01001000 01101001", " 01100010\n 01100011 01100100\n 01100101"},
        };
        for (const Radix& r : radixes) {
            // "Hi", selected backwards from its end.
            QTest::addRow("%s, a word", r.name) << r.name << false << QByteArray(r.hi);
            // In "ab\ncd\nef", from after "a" down to after "e".
            QTest::addRow("%s, across lines", r.name) << r.name << true << QByteArray(r.across);
        }
    }

    void inputSelectionMarksItsCodes()
    {
        QFETCH(QString, radix);
        QFETCH(bool, across);
        QFETCH(QByteArray, codes);
        QTest::mouseClick(RadixButton(*form, radix), Qt::LeftButton);
        form->Memo1->setFocus();
        if (across) {
            Type(form->Memo1, "ab\ncd\nef");
            keys(Qt::Key_Home, 1, Qt::ControlModifier);
            keys(Qt::Key_Right, 1, Qt::NoModifier);
            keys(Qt::Key_Down, 2);
        } else {
            Type(form->Memo1, "Hi");
            keys(Qt::Key_Left, 2);
        }
        QVERIFY(form->Memo1->hasSelection());
        QCOMPARE(QByteArray::fromStdString(MarkedCodes(*form->Memo2)), codes);
        QVERIFY(!form->Memo2->hasSelection());

        // A new radix marks the same characters' new codes.
        const Unit from = form->Memo2->markedFrom();
        const Unit to = form->Memo2->markedTo();
        QTest::mouseClick(radix == "Hex" ? form->RadioButton1 : form->RadioButton2, Qt::LeftButton);
        QVERIFY(form->Memo2->markedFrom() == from);
        QVERIFY(form->Memo2->markedTo() == to);

        // No selection, no mark.
        form->Memo1->setFocus();
        keys(Qt::Key_Right, 1, Qt::NoModifier);
        QVERIFY(!form->Memo1->hasSelection());
        QVERIFY(!form->Memo2->hasMarked());
    }

    // The mark lies behind the marked codes in a colour of its own, on the
    // window's dark output pane and on a light one.
    void markIsDrawnApart_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("the window's colours") << false;
        QTest::newRow("a light background") << true;
    }

    void markIsDrawnApart()
    {
        QFETCH(bool, light);
        OutputPane* pane = form->Memo2;
        if (light) {
            QPalette palette = pane->palette();
            palette.setColor(QPalette::Base, Qt::white);
            palette.setColor(QPalette::Text, Qt::black);
            pane->setPalette(palette);
        }
        Type(form->Memo1, "HiHi");
        keys(Qt::Key_Home, 1, Qt::NoModifier);
        keys(Qt::Key_Right, 1, Qt::NoModifier);
        // All painted before the mark is made.
        QTRY_COMPARE(OnScreen(pane->viewport()),
            pane->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32));
        keys(Qt::Key_Right, 2);  // "iH"
        const QImage image =
            pane->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor base = pane->palette().color(QPalette::Base);
        const QColor text = pane->palette().color(QPalette::Text);
        const QColor selection = pane->palette().color(QPalette::Highlight);
        const QRect plain = pane->unitRect(0, 0).toRect().adjusted(1, 1, -1, -1);
        const QRect marked = pane->unitRect(0, 2).toRect().adjusted(1, 1, -1, -1);
        QVERIFY(!marked.isEmpty());
        // Unmarked: background and text, and the text's smoothed edges.
        const int area = marked.width() * marked.height();
        QVERIFY2(OtherPixels(image, plain, base, text) < area / 2, "the plain code is tinted");
        QVERIFY2(OtherPixels(image, marked, base, text) > area / 2, "the marked code is not");
        int selected = 0;
        for (int y = marked.top(); y <= marked.bottom(); ++y)
            for (int x = marked.left(); x <= marked.right(); ++x)
                selected += image.pixelColor(x, y) == selection;
        QCOMPARE(selected, 0);
        // Nothing past the last marked line's codes: its break is not marked.
        const QRect end = pane->unitRect(0, 4).toRect();
        const QRect afterEnd(end.left() + 1, marked.top(),
            pane->fontMetrics().horizontalAdvance(u' ') - 1, marked.height());
        QCOMPARE(OtherPixels(image, afterEnd, base, base), 0);
        // The screen shows the mark as soon as it is made: a repaint of the
        // pane draws what the window shows already.
        QTRY_COMPARE(OnScreen(pane->viewport()), image);
    }

    // Each pane paints again only what an edit changed: what the window
    // shows after each step is what a repaint of the whole pane draws.
    // Steps: characters typed, "\n" Return, or a {key}.
    void panesShowWhatARepaintDraws_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("steps");
        const QByteArray three = "one\ntwo\nthree\n";
        QByteArray many;
        for (int i = 0; i < 100; ++i)
            many += "line " + QByteArray::number(i) + "\n";
        QTest::newRow("typing at a line's start") << three << "ab";
        QTest::newRow("Return splits a line") << three << "{End}x{Left}\n";
        QTest::newRow("Backspace joins two lines") << three << "{Down}{Home}{Backspace}";
        QTest::newRow("Delete at a line's end") << three << "{End}{Delete}{Delete}";
        QTest::newRow("a selection of codes, then typing")
            << three << "{Output}{ShiftRight}{ShiftDown}{Input}z";
        QTest::newRow("the output caret, then typing") << three << "{Output}{Down}{Right}{Input}y";
        QTest::newRow("undo and redo") << three << "abc def{CtrlZ}{CtrlY}{CtrlZ}{CtrlZ}";
        QTest::newRow("select all, type") << three << "{CtrlA}k";
        QTest::newRow("a selection of characters typed over")
            << three << "{ShiftRight}{ShiftDown}z";
        QTest::newRow("undo with a selection") << three << "abc{ShiftLeft}{ShiftUp}{CtrlZ}";
        QTest::newRow("the frame follows the caret") << three << "{Right}{Right}{Down}{End}{Up}";
        QTest::newRow("scrolled down") << many << "{PageDown}{PageDown}q\n{Backspace}{Up}w";
        QTest::newRow("lines come at the bottom of the view")
            << many << "{PageDown}{Up}\n\n\n{CtrlZ}";
        QTest::newRow("a wide line's end in sight, shortened")
            << QByteArray(300, 'W') + "\nshort\n"
            << "{End}{Backspace}{Backspace}{Backspace}{Down}";
        QTest::newRow("undo away from the caret") << three << "abc{Down}{Down}{End}{CtrlZ}";
        QTest::newRow("a line wider than the pane") << QByteArray(300, 'W') + "\nshort\n"
                                                    << "{End}xyz{Home}{Down}ab";
    }
    void panesShowWhatARepaintDraws()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, steps);
        open(text);
        const auto repainted = [](QWidget* view) {
            return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const auto bothShown = [&] {
            for (QWidget* view : {form->Memo1->viewport(), form->Memo2->viewport()})
                QTRY_COMPARE(OnScreen(view), repainted(view));
        };
        bothShown();
        const std::map<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> named {
            {"Down", {Qt::Key_Down, Qt::NoModifier}}, {"Up", {Qt::Key_Up, Qt::NoModifier}},
            {"Left", {Qt::Key_Left, Qt::NoModifier}}, {"Right", {Qt::Key_Right, Qt::NoModifier}},
            {"Home", {Qt::Key_Home, Qt::NoModifier}}, {"End", {Qt::Key_End, Qt::NoModifier}},
            {"PageDown", {Qt::Key_PageDown, Qt::NoModifier}},
            {"Backspace", {Qt::Key_Backspace, Qt::NoModifier}},
            {"Delete", {Qt::Key_Delete, Qt::NoModifier}},
            {"ShiftRight", {Qt::Key_Right, Qt::ShiftModifier}},
            {"ShiftDown", {Qt::Key_Down, Qt::ShiftModifier}},
            {"ShiftLeft", {Qt::Key_Left, Qt::ShiftModifier}},
            {"ShiftUp", {Qt::Key_Up, Qt::ShiftModifier}},
            {"CtrlZ", {Qt::Key_Z, Qt::ControlModifier}},
            {"CtrlY", {Qt::Key_Y, Qt::ControlModifier}},
            {"CtrlA", {Qt::Key_A, Qt::ControlModifier}}};
        QWidget* target = form->Memo1;
        for (int i = 0; i < steps.size(); ++i) {
            if (steps[i] != u'{') {
                Type(target, steps.mid(i, 1));
            } else {
                const int end = steps.indexOf(u'}', i);
                const QString name = steps.mid(i + 1, end - i - 1);
                i = end;
                if (name == "Output" || name == "Input") {
                    target = name == "Output" ? static_cast<QWidget*>(form->Memo2)
                                              : static_cast<QWidget*>(form->Memo1);
                    target->setFocus();
                } else {
                    QVERIFY2(named.count(name), qPrintable(name));
                    QTest::keyClick(target, named.at(name).first, named.at(name).second);
                }
            }
            bothShown();
            if (QTest::currentTestFailed())
                QFAIL(qPrintable("after step " + QString::number(i)));
        }
    }

    // With no selection the code of the input caret's character is framed
    // in the text's colour, never the selection's; with the output pane's
    // caret on a code, the character is framed in the input pane too.
    void theCaretsCodeIsFramed()
    {
        Type(form->Memo1, "Hi\nab");
        InputPane* in = form->Memo1;
        OutputPane* out = form->Memo2;
        in->setFocus();
        in->setSelection(1, 1);  // before "i"
        QVERIFY(out->hasCaretUnit());
        const QColor text = out->palette().color(QPalette::Text);
        const QColor selection = out->palette().color(QPalette::Highlight);
        // The share of a box's top and bottom rows in a colour.
        auto edges = [](QWidget* vp, QRectF box, QColor colour) {
            const QImage image = vp->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect r = box.toAlignedRect();
            int hits = 0;
            for (int x = r.left() + 1; x < r.right(); ++x)
                for (const int y : {r.top(), r.bottom()})
                    hits += image.pixelColor(x, y) == colour;
            return double(hits) / double(2 * (r.width() - 2));
        };
        QVERIFY(edges(out->viewport(), out->unitRect(0, 1), text) > 0.8);
        QCOMPARE(edges(out->viewport(), out->unitRect(0, 1), selection), 0.0);
        QCOMPARE(edges(out->viewport(), out->unitRect(0, 0), text), 0.0);
        // The input pane frames nothing while it has the focus.
        QCOMPARE(in->markedCharacter(), -1);
        // The frame follows the caret, and a selection drops it.
        QTest::keyClick(in, Qt::Key_Down);
        QVERIFY(out->hasCaretUnit());
        QVERIFY(edges(out->viewport(), out->unitRect(1, 1), text) > 0.8);
        QTest::keyClick(in, Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(!out->hasCaretUnit());
        QCOMPARE(edges(out->viewport(), out->unitRect(1, 0), text), 0.0);
        // At the end of a line there is no code to frame.
        in->setSelection(2, 2);
        QVERIFY(!out->hasCaretUnit());

        // The output pane's caret on the code of "b": "b" is framed.
        out->setFocus();
        QTest::mouseClick(out->viewport(), Qt::LeftButton, {}, CentreOf(*out, 1, 1) - QPoint(3, 0));
        QCOMPARE(in->caretPosition(), 4);
        QCOMPARE(in->markedCharacter(), 4);
        const QColor inText = in->palette().color(QPalette::Text);
        QVERIFY(edges(in->viewport(), in->characterRect(4), inText) > 0.8);
        QCOMPARE(edges(in->viewport(), in->characterRect(3), inText), 0.0);
        // Back in the input pane, it goes.
        in->setFocus();
        QCOMPARE(in->markedCharacter(), -1);

        // Nothing is framed once the panes are not linked.
        form->N7Click();
        QVERIFY(!out->hasCaretUnit());
    }

    void outputFollowsTypingAtTheEndOfALongLine()
    {
        constexpr int Length = 50000;
        open(QByteArray(Length, 'a'));
        QCOMPARE(form->Memo1->lineLength(0), std::int64_t(Length));
        OutputPane* pane = form->Memo2;
        QCOMPARE(pane->horizontalOffset(), std::int64_t(0));
        keys(Qt::Key_End, 1, Qt::ControlModifier);
        Type(form->Memo1, "b");
        QVERIFY(pane->horizontalOffset() > 0);
        QVERIFY(InSight(*pane, 0, Length));  // the code just typed
        // As little as needed: the last code at the right edge, not beyond.
        const QRectF last = pane->unitRect(0, Length);
        QVERIFY(last.right() > pane->viewport()->width() - 2 * last.width());

        keys(Qt::Key_Home, 1, Qt::NoModifier);
        QCOMPARE(pane->horizontalOffset(), std::int64_t(0));
        QVERIFY(InSight(*pane, 0, 0));
        // A caret in the middle brings the codes on both its sides into
        // sight, going right and going back left.
        keys(Qt::Key_Right, 20000, Qt::NoModifier);
        QVERIFY(InSight(*pane, 0, 19999));
        QVERIFY(InSight(*pane, 0, 20000));
        const std::int64_t right = pane->horizontalOffset();
        keys(Qt::Key_Left, 1000, Qt::NoModifier);
        QVERIFY(pane->horizontalOffset() < right);
        QVERIFY(InSight(*pane, 0, 18999));
        QVERIFY(InSight(*pane, 0, 19000));
    }

    void outputFollowsCtrlEndThroughManyLines()
    {
        constexpr int Lines = 200000;
        QByteArray bytes;
        for (int i = 0; i < Lines; ++i)
            bytes += i + 1 < Lines ? "xy\r\n" : "last";
        open(bytes);
        QCOMPARE(form->Memo1->lines().count(), Lines);
        OutputPane* pane = form->Memo2;
        QScrollBar* bar = pane->verticalScrollBar();
        keys(Qt::Key_End, 1, Qt::ControlModifier);
        QVERIFY(InSight(*pane, Lines - 1, 4));
        QCOMPARE(bar->value(), bar->maximum());
        keys(Qt::Key_Home, 1, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);

        // Down within the lines in sight scrolls nothing; one more, one line.
        const int page = bar->pageStep();
        keys(Qt::Key_Down, page - 1, Qt::NoModifier);
        QCOMPARE(bar->value(), 0);
        keys(Qt::Key_Down, 1, Qt::NoModifier);
        QCOMPARE(bar->value(), 1);
        QVERIFY(InSight(*pane, page, 0));
    }

    void outputSelectionSelectsTheCharacters_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<qint64>("anchor");
        QTest::addColumn<qint64>("caret");
        // "Hi there\nsecond": codes 0-7 on line 0, 0-5 on line 1.
        QTest::newRow("click on a code") << "click 0 3" << qint64(3) << qint64(3);
        QTest::newRow("click at the line's end") << "click 0 8" << qint64(8) << qint64(8);
        QTest::newRow("drag over three codes") << "drag 0 1 0 3" << qint64(1) << qint64(4);
        QTest::newRow("drag backwards") << "drag 0 3 0 1" << qint64(4) << qint64(1);
        QTest::newRow("drag across lines") << "drag 0 6 1 1" << qint64(6) << qint64(11);
        QTest::newRow("double click on a code") << "dclick 0 4" << qint64(4) << qint64(5);
        QTest::newRow("triple click on a line") << "tclick 0 2" << qint64(0) << qint64(9);
        QTest::newRow("Ctrl+A") << "selectall 0 0" << qint64(0) << qint64(15);
    }

    void outputSelectionSelectsTheCharacters()
    {
        QFETCH(QString, gesture);
        QFETCH(qint64, anchor);
        QFETCH(qint64, caret);
        Type(form->Memo1, "Hi there\nsecond");
        keys(Qt::Key_Home, 1, Qt::ControlModifier);
        OutputPane* pane = form->Memo2;
        QWidget* view = pane->viewport();
        const QStringList words = gesture.split(u' ');
        const QPoint at = CentreOf(*pane, words[1].toInt(), words[2].toLongLong());
        if (words[0] == "click") {
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
        } else if (words[0] == "dclick") {
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
            QTest::mouseDClick(view, Qt::LeftButton, {}, at);
        } else if (words[0] == "selectall") {
            pane->setFocus();
            QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
        } else if (words[0] == "tclick") {
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
            QTest::mouseDClick(view, Qt::LeftButton, {}, at);
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
        } else {
            const QPoint to = CentreOf(*pane, words[3].toInt(), words[4].toLongLong());
            QTest::mousePress(view, Qt::LeftButton, {}, at);
            QTest::mouseMove(view, (at + to) / 2);
            QTest::mouseMove(view, to);
            QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        }
        QCOMPARE(form->Memo1->anchorPosition(), anchor);
        QCOMPARE(form->Memo1->caretPosition(), caret);
        // The output keeps its own selection, and marks the whole codes.
        QCOMPARE(pane->hasSelection(), anchor != caret);
        QCOMPARE(pane->hasMarked(), anchor != caret);
    }

    // A click on a code cut off at the pane's right edge selects where it
    // lands; the pane stays where the user is looking, not following the
    // input caret it moves.
    void clickInTheOutputScrollsNothing()
    {
        QTest::mouseClick(form->RadioButton3, Qt::LeftButton);  // wide codes
        form->Memo1->setFocus();
        Type(form->Memo1, QString(200, u'a'));
        keys(Qt::Key_Home, 1, Qt::NoModifier);
        OutputPane* pane = form->Memo2;
        const int right = pane->viewport()->width();
        // Scrolled so that a code lies across the right edge, well in sight.
        std::int64_t cut = 0;
        QScrollBar* bar = pane->horizontalScrollBar();
        for (int value = 0; value <= bar->maximum(); ++value) {
            bar->setValue(value);
            cut = 0;
            while (pane->unitRect(0, cut).right() <= right - 1)
                ++cut;
            const double left = pane->unitRect(0, cut).left();
            if (left >= right - 60 && left <= right - 40)
                break;
        }
        const QRectF code = pane->unitRect(0, cut);
        QVERIFY(code.left() <= right - 40 && code.right() > right);
        const std::int64_t offset = pane->horizontalOffset();
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {},
            QPoint(int(code.left()) + 10, int(code.center().y())));
        QCOMPARE(form->Memo1->caretPosition(), cut);
        QCOMPARE(pane->horizontalOffset(), offset);
    }

    void nothingLinkedAfterDecode()
    {
        Type(form->Memo1, " 72 105");
        keys(Qt::Key_Left, 3);
        QVERIFY(form->Memo2->hasMarked());
        form->N7->trigger();
        QCOMPARE(form->Memo2->lines().line(0), std::string("Hi"));
        QVERIFY(!form->Memo2->hasMarked());
        keys(Qt::Key_Left, 2);
        QVERIFY(!form->Memo2->hasMarked());
        QCOMPARE(form->Memo2->horizontalOffset(), std::int64_t(0));
        // A click in the decoded text leaves the input selection alone.
        const std::int64_t anchor = form->Memo1->anchorPosition();
        const std::int64_t caret = form->Memo1->caretPosition();
        QTest::mouseClick(
            form->Memo2->viewport(), Qt::LeftButton, {}, CentreOf(*form->Memo2, 0, 1));
        QCOMPARE(form->Memo1->anchorPosition(), anchor);
        QCOMPARE(form->Memo1->caretPosition(), caret);

        // The next edit encodes again, and links again.
        form->Memo1->setFocus();
        Type(form->Memo1, "x");
        keys(Qt::Key_Left, 1);
        QVERIFY(form->Memo2->hasMarked());
    }

    // The character framed in the input while the output pane has the focus
    // goes with the codes, when a decode takes their place.
    void decodeFromTheOutputPaneUnframesTheCharacter()
    {
        Type(form->Memo1, " 72 105");
        form->Memo1->setSelection(2, 2);
        form->Memo2->setFocus();
        QTRY_COMPARE(form->Memo1->markedCharacter(), std::int64_t(2));
        form->N7->trigger();
        QCOMPARE(form->Memo2->lines().line(0), std::string("Hi"));
        QCOMPARE(form->Memo1->markedCharacter(), std::int64_t(-1));
    }

    // A code made wider just before a mark of a long line's index moves
    // every code after it: none is drawn over the one before.
    void codesAfterAWiderOneNearAMarkMoveOn()
    {
        form->inputText().replace(0, 0, std::string(10000, 'a'));
        OutputPane* out = form->Memo2;
        // The index of the long line is made as it is drawn.
        QVERIFY(out->unitRect(0, 9000).left() > out->unitRect(0, 8999).left());
        form->inputText().replace(4095, 1, "\xC6");
        for (const int unit : {4096, 5000, 9999})
            QVERIFY2(
                std::abs(out->unitRect(0, unit).left() - out->unitRect(0, unit - 1).right()) < 0.5,
                qPrintable(QStringLiteral("unit %1 at %2, the one before it ends at %3")
                               .arg(unit)
                               .arg(out->unitRect(0, unit).left())
                               .arg(out->unitRect(0, unit - 1).right())));
    }

    void nothingLinkedWithImmediateModeOff()
    {
        Type(form->Memo1, "Hi");
        keys(Qt::Key_Left, 1);
        QVERIFY(form->Memo2->hasMarked());
        form->N10->trigger();
        QVERIFY(!form->N10->isChecked());
        QVERIFY(!form->Memo2->hasMarked());
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->Memo2->lines().line(0), std::string(" 72 105"));
        form->Memo1->setFocus();
        keys(Qt::Key_Left, 1);
        QVERIFY(form->Memo1->hasSelection());
        QVERIFY(!form->Memo2->hasMarked());
        const std::int64_t caret = form->Memo1->caretPosition();
        QTest::mouseClick(
            form->Memo2->viewport(), Qt::LeftButton, {}, CentreOf(*form->Memo2, 0, 1));
        QCOMPARE(form->Memo1->caretPosition(), caret);
    }
};

CHARCODES_TEST_MAIN(LinkedPanesTest)
#include "tst_linkedpanes.moc"
