// SPDX-License-Identifier: MIT
// What the window draws where the system's style would not do: a focus frame
// that shows on each control of the Tab cycle, and the radix group's frame
// clear of every caption.

#include "lines.h"
#include "testmain.h"
#include "window.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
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
};

int RunLookTest(int argc, char** argv)
{
    return RunTest<LookTest>(argc, argv);
}

#include "tst_look.moc"
