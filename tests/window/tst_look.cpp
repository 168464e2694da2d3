// SPDX-License-Identifier: MIT
// What the window draws where the system's style would not do: a focus frame
// that shows on each control of the Tab cycle, the radix group's frame clear
// of every caption, and the panes' scroll bars as the classic desktop has
// them.

#include "lines.h"
#include "markedtext.h"
#include "testmain.h"
#include "typing.h"
#include "window.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

int Distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
        + std::abs(a.blue() - b.blue());
}

// The pixels of `widget` that focus changes, and how many of them are marks
// drawn on its background: near `background` before, and standing out from
// it after by more than a third of the way from black to white (which the
// style's own highlight blue on the window's blue does not, nor a button
// face tinted a little).
struct FocusMarks {
    int changed = 0;
    int visible = 0;
    int longestRun = 0;  // of visible marks side by side in a row
};

FocusMarks MarksOfFocus(QWidget* widget, const QImage& unfocused, QColor background)
{
    const QImage focused = widget->grab().toImage();
    FocusMarks marks;
    for (int y = 0; y < focused.height(); ++y) {
        int run = 0;
        for (int x = 0; x < focused.width(); ++x) {
            const QColor now = focused.pixelColor(x, y);
            const bool visible = Distance(unfocused.pixelColor(x, y), background) <= 60
                && Distance(now, background) >= 300;
            run = visible ? run + 1 : 0;
            marks.longestRun = std::max(marks.longestRun, run);
            if (now == unfocused.pixelColor(x, y))
                continue;
            ++marks.changed;
            if (visible)
                ++marks.visible;
        }
    }
    return marks;
}

// Pixels of the group box's frame (its etched line) within `area`.
int FramePixels(const QImage& box, QRect area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = box.pixelColor(x, y);
            if (c == QColor(0x80, 0x80, 0x80) || c == QColor(0xFF, 0xFF, 0xFF))
                ++count;
        }
    }
    return count;
}

// Where `part` of `bar` lies, as its style places it.
QRect PartOf(QScrollBar* bar, QStyle::SubControl part)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = false;
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

int CountOf(const QImage& image, QRect area, QColor colour)
{
    int count = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// Counts the paint events a widget gets.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

}  // namespace

class LookTest : public QObject {
    Q_OBJECT
    Form form;

private slots:
    void init() { form = MakeForm(); }
    void cleanup() { form.reset(); }

    void focusShows_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("tabs");  // from the input pane
        QTest::addColumn<QColor>("background");
        QTest::newRow("checked radix button, on the window's blue")
            << "Dec" << 2 << QColor(0, 0, 128);
        QTest::newRow("Bin checked") << "Bin" << 2 << QColor(0, 0, 128);
        QTest::newRow("Перевести, on its button face") << "Button1" << 3 << QColor(192, 192, 192);
    }
    // Reached by Tab, the control shows a mark that stands out from what is
    // around it.
    void focusShows()
    {
        QFETCH(QString, control);
        QFETCH(int, tabs);
        QFETCH(QColor, background);
        form->N10->trigger();  // the button shows
        if (control == "Bin")
            form->RadioButton3->setChecked(true);
        QWidget* target = control == "Button1" ? static_cast<QWidget*>(form->Button1)
            : control == "Bin"                 ? static_cast<QWidget*>(form->RadioButton3)
                                               : static_cast<QWidget*>(form->RadioButton1);
        const QImage unfocused = target->grab().toImage();
        form->Memo1->setFocus();
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), target);

        const FocusMarks marks = MarksOfFocus(target, unfocused, background);
        QVERIFY2(marks.visible >= 20,
            qPrintable(QStringLiteral("%1 pixels change with the focus, %2 of them stand out")
                           .arg(marks.changed)
                           .arg(marks.visible)));
        // A dotted frame, as the classic desktop draws it, not a solid one.
        QVERIFY2(marks.longestRun <= 2, qPrintable(QString::number(marks.longestRun)));
    }

    // The frame runs through the middle of the title, which breaks it, and
    // crosses neither the title nor any radio button's caption.
    void radixFrameCrossesNoCaption()
    {
        QGroupBox* box = form->GroupBox1;
        const QImage image = box->grab().toImage();
        QStyleOptionGroupBox boxOption;
        boxOption.initFrom(box);
        boxOption.text = box->title();
        boxOption.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        QRect title = box->style()->subControlRect(
            QStyle::CC_GroupBox, &boxOption, QStyle::SC_GroupBoxLabel, box);
        QVERIFY(!title.isEmpty());
        // Its letters; the trailing space lies under the Dec button.
        title.setWidth(box->fontMetrics().horizontalAdvance(box->title().trimmed()));
        QCOMPARE(FramePixels(image, title), 0);
        // The frame is there: along the bottom, and through the title's height.
        QVERIFY(FramePixels(image, QRect(0, box->height() - 2, box->width(), 2)) > box->width());
        QVERIFY(FramePixels(image, QRect(title.right() + 4, title.top(), 4, title.height())) > 0);
        // At the title's middle, not above it, and on both sides of it: the
        // title sits in the top line, short of the corner.
        QCOMPARE(FramePixels(image, QRect(title.right() + 4, 0, 4, title.height() / 2 - 2)), 0);
        QVERIFY(FramePixels(image, QRect(0, title.top(), title.left() - 2, title.height())) > 0);

        for (QRadioButton* radio : {form->RadioButton1, form->RadioButton2, form->RadioButton3}) {
            QStyleOptionButton option;
            option.initFrom(radio);
            option.text = radio->text();
            const QRect caption =
                radio->style()
                    ->subElementRect(QStyle::SE_RadioButtonContents, &option, radio)
                    .translated(radio->pos())
                    .intersected(box->rect());
            QVERIFY(!caption.isEmpty());
            QVERIFY2(FramePixels(image, caption) == 0, qPrintable(radio->text()));
        }
    }

    // Each pane's bars: a checkered track, raised arrow buttons and thumb in
    // the classic desktop's five colours and no other (no shading, no
    // smoothed edge), the arrow towards the start greyed while the view is
    // there.
    void scrollBarsAreClassic_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("input, across") << "Memo1" << true;
        QTest::newRow("input, down") << "Memo1" << false;
        QTest::newRow("output, across") << "Memo2" << true;
        QTest::newRow("output, down") << "Memo2" << false;
    }
    void scrollBarsAreClassic()
    {
        QFETCH(QString, pane);
        QFETCH(bool, horizontal);
        QByteArray text = QByteArray(300, 'W') + '\n';
        for (int i = 0; i < 200; ++i)
            text += "line\n";
        SetMarked(*form->Memo1, "|" + text);
        QCoreApplication::processEvents();
        QAbstractScrollArea* area = pane == "Memo1"
            ? static_cast<QAbstractScrollArea*>(form->Memo1)
            : static_cast<QAbstractScrollArea*>(form->Memo2);
        QScrollBar* bar = horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const QImage image = bar->grab().toImage();

        const QColor face(0xC0, 0xC0, 0xC0), highlight(0xFF, 0xFF, 0xFF), shadow(0x80, 0x80, 0x80),
            black(0, 0, 0);
        QCOMPARE(CountOf(image, image.rect(), face) + CountOf(image, image.rect(), highlight)
                + CountOf(image, image.rect(), shadow) + CountOf(image, image.rect(), black),
            image.width() * image.height());

        // The track past the thumb: highlight and face in turn, pixel by pixel.
        const QRect page = PartOf(bar, QStyle::SC_ScrollBarAddPage);
        QVERIFY(page.width() > 4 && page.height() > 4);
        const QPoint middle = page.center();
        const QColor here = image.pixelColor(middle);
        QVERIFY(here == face || here == highlight);
        const QColor other = here == face ? highlight : face;
        QCOMPARE(image.pixelColor(middle + QPoint(1, 0)), other);
        QCOMPARE(image.pixelColor(middle + QPoint(0, 1)), other);
        QCOMPARE(image.pixelColor(middle + QPoint(1, 1)), here);

        // The thumb: highlight inside its top left edge, black along its
        // bottom right one, face within.
        const QRect thumb = PartOf(bar, QStyle::SC_ScrollBarSlider);
        QVERIFY(thumb.width() > 6 && thumb.height() > 6);
        QCOMPARE(image.pixelColor(thumb.topLeft() + QPoint(1, 1)), highlight);
        QCOMPARE(image.pixelColor(thumb.bottomRight()), black);
        QCOMPARE(image.pixelColor(thumb.bottomRight() - QPoint(1, 1)), shadow);
        QCOMPARE(image.pixelColor(thumb.center()), face);

        // At the start: the arrow towards it greyed, the other black.
        const QRect back = PartOf(bar, QStyle::SC_ScrollBarSubLine).adjusted(2, 2, -2, -2);
        const QRect on = PartOf(bar, QStyle::SC_ScrollBarAddLine).adjusted(2, 2, -2, -2);
        QCOMPARE(CountOf(image, back, black), 0);
        QVERIFY(CountOf(image, back, shadow) >= 3);
        QVERIFY(CountOf(image, on, black) >= 3);
    }

    // Typing on a line changes neither pane's line count: their bars down
    // stay as they were, unpainted, and so does a bar across that the line
    // does not widen; one it widens paints itself alone.
    void typingRepaintsNoBarItLeaves()
    {
        SetMarked(*form->Memo1, "short|\n" + QByteArray(400, 'W') + "\nend\n");
        form->Memo1->setFocus();
        QCoreApplication::processEvents();
        PaintCount inputDown(form->Memo1->verticalScrollBar());
        PaintCount outputDown(form->Memo2->verticalScrollBar());
        PaintCount inputAcross(form->Memo1->horizontalScrollBar());
        PaintCount outputAcross(form->Memo2->horizontalScrollBar());
        for (int i = 0; i < 5; ++i) {
            Type(form->Memo1, QStringLiteral("a"));
            QCoreApplication::processEvents();
        }
        QCOMPARE(ReadLines(form->Memo1->lines()).at(0), std::string("shortaaaaa"));
        QCOMPARE(inputDown.count, 0);
        QCOMPARE(outputDown.count, 0);
        QCOMPARE(inputAcross.count, 0);
        QCOMPARE(outputAcross.count, 0);

        // Typing in the widest line: its bars across move on, drawn whole,
        // and nothing beneath them is painted again, neither the window
        // nor a pane's frame.
        PaintCount window(form->centralWidget());
        PaintCount inputFrame(form->Memo1);
        PaintCount outputFrame(form->Memo2);
        form->Memo1->setSelection(20, 20);
        for (int i = 0; i < 5; ++i) {
            Type(form->Memo1, QStringLiteral("W"));
            QCoreApplication::processEvents();
        }
        QVERIFY(outputAcross.count > 0);
        QCOMPARE(window.count, 0);
        QCOMPARE(inputFrame.count, 0);
        QCOMPARE(outputFrame.count, 0);
    }
};

int RunLookTest(int argc, char** argv)
{
    return RunTest<LookTest>(argc, argv);
}

#include "tst_look.moc"
