// SPDX-License-Identifier: MIT
// The window as it starts: its state, layout, captions, look, and how the
// anchors place the controls when it is maximised.

#include "lines.h"
#include "testmain.h"
#include "window.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include <algorithm>

#include <cmath>

namespace {

// Looks a control up by its name, so that the rows of layout_data() can carry plain strings. An
// unknown name gives null, which layout() checks before it uses the result.
QWidget* Control(TForm1& form, const QString& name)
{
    // Paired with the names below by index alone: an entry added, dropped or moved here needs the
    // same change there.
    QWidget* const controls[] = {form.Memo2, form.Memo1, form.Button1, form.Label1, form.GroupBox1,
        form.RadioButton1, form.RadioButton2, form.RadioButton3, form.StatusBar1};
    const char* const names[] = {"Memo2", "Memo1", "Button1", "Label1", "GroupBox1", "RadioButton1",
        "RadioButton2", "RadioButton3", "StatusBar1"};
    // The bound is the length of both arrays, written by hand. A tenth pair would not be found
    // until it is raised.
    for (int i = 0; i < 9; ++i) {
        if (name == QLatin1String(names[i]))
            return controls[i];
    }
    return nullptr;
}

// The search goes through all descendants of the status bar. Null means no label or more than one,
// so a non-null result also proves that there is a single panel.
QLabel* StatusPanel(TForm1& form)
{
    const auto labels = form.StatusBar1->findChildren<QLabel*>();
    return labels.size() == 1 ? labels.front() : nullptr;
}

// The border cannot be dragged: the window manager is told a size step
// larger than any screen from the designed size, while the maximise action
// stays (minimum and maximum size differ).
QByteArray FrameFixedAt(const TForm1& form, QSize size)
{
    const QWindow* window = form.windowHandle();
    if (!window)
        return "no native window";
    // The longer side serves for both directions: on a 1920x1080 screen the height step must
    // exceed 1920 too.
    const int screen =
        std::max(form.screen()->geometry().width(), form.screen()->geometry().height());
    // Faults are collected rather than returned at the first one, so a failure names all that
    // differ. An empty result means that every check held.
    QByteArray faults;
    if (window->baseSize() != size)
        faults += " base size " + QByteArray::number(window->baseSize().width()) + "x"
            + QByteArray::number(window->baseSize().height());
    if (window->sizeIncrement().width() <= screen || window->sizeIncrement().height() <= screen)
        faults += " size step " + QByteArray::number(window->sizeIncrement().width());
    if (window->minimumSize() != size)
        faults += " minimum size differs";
    if (window->maximumSize() == window->minimumSize())
        faults += " maximum size is the minimum, which takes away maximise";
    return faults;
}

// The vertical centre of a control as a fraction of the client height.
double CentreFraction(const QWidget* control, int clientHeight)
{
    // The geometry is relative to the parent, so the control must lie directly in the client area
    // whose height is passed. Dividing by 2.0 keeps half pixels: top 480 and height 32 give 496,
    // and 496/532 at the designed size.
    const QRect place = control->geometry();
    return (place.top() + place.height() / 2.0) / clientHeight;
}

}  // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each row
// gets a new form, and a font or window state changed by one cannot reach the next.
class StartupTest : public QObject {
    Q_OBJECT
    Form form;

private slots:
    void init() { form = MakeForm(); }
    void cleanup() { form.reset(); }

    void startState()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Нет файла"));
        QVERIFY(form->RadioButton1->isChecked());
        QVERIFY(!form->RadioButton2->isChecked());
        QVERIFY(!form->RadioButton3->isChecked());
        QCOMPARE(form->radix(), convert::Radix::Dec);
        QVERIFY(form->N10->isCheckable());
        QVERIFY(form->N10->isChecked());
        QVERIFY(form->Button1->isHidden());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Memo1));
        QCOMPARE(form->Memo1->lines().count(), 0);
        QCOMPARE(form->Memo2->lines().count(), 0);
        // Must come before the next line, which dereferences the result; a failed QVERIFY leaves
        // the function.
        QVERIFY(StatusPanel(*form));
        QCOMPARE(StatusPanel(*form)->text(), QStringLiteral("Строчка"));
        QVERIFY(!form->StatusBar1->isSizeGripEnabled());
        QCOMPARE(form->OpenDialog1->filter(), QStringLiteral("Файлы ASCII|*.ASCII|Все файлы|*.*"));
        QCOMPARE(form->SaveDialog1->filter(), QStringLiteral("Файлы ASCII|*.ASCII|Все файлы|*.*"));
        // Measured with the window frame included, so the top of the frame lies 12 pixels above
        // the origin.
        QCOMPARE(form->frameGeometry().topLeft(), QPoint(190, -12));
        QVERIFY(!form->windowIcon().isNull());
        // QIcon does not scale a pixmap up, so getting the full 32x32 shows that the icon holds an
        // image at least that large.
        QCOMPARE(form->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
    }

    // Places are relative to each control's parent: the radio buttons' count from the corner of
    // the group box, the others' from the client area. Label1 has no row because its width depends
    // on the font; labelFitsItsText() checks it.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::newRow("output pane") << "Memo2" << QRect(0, 0, 594, 321);
        QTest::newRow("input pane") << "Memo1" << QRect(0, 328, 594, 150);
        QTest::newRow("button") << "Button1" << QRect(0, 488, 153, 25);
        QTest::newRow("group box") << "GroupBox1" << QRect(320, 480, 274, 32);
        QTest::newRow("Dec in the group") << "RadioButton1" << QRect(121, 10, 49, 17);
        QTest::newRow("Hex in the group") << "RadioButton2" << QRect(177, 11, 49, 17);
        QTest::newRow("Bin in the group") << "RadioButton3" << QRect(225, 11, 41, 17);
        QTest::newRow("status bar") << "StatusBar1" << QRect(0, 513, 594, 19);
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QCOMPARE(form->centralWidget()->size(), QSize(594, 532));
        QWidget* control = Control(*form, name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), place);
        const QByteArray faults = FrameFixedAt(*form, form->size());
        QVERIFY2(faults.isEmpty(), faults.constData());
        // The menu bar's height depends on font and style, so it is added as measured; only the
        // 532 below it is fixed.
        QCOMPARE(form->size(), QSize(594, 532 + form->menuBar()->height()));
    }

    // The label is as wide as its text needs, in whatever font, and keeps its
    // right edge, its vertical centre and its distance from the radix group.
    void labelFitsItsText_data()
    {
        QTest::addColumn<QString>("family");
        // An empty family leaves the label's font alone, and the test then checks the layout made
        // at start.
        QTest::newRow("the window's own font") << QString();
        QTest::newRow("DejaVu Sans, wider") << "DejaVu Sans";
        QTest::newRow("FreeSans") << "FreeSans";
    }
    void labelFitsItsText()
    {
        QFETCH(QString, family);
        if (!family.isEmpty()) {
            QFont font = form->Label1->font();
            font.setFamilies({family});
            form->Label1->setFont(font);
            // The next layout, as when the window is maximised and restored.
            form->showMaximized();
            // Window state changes arrive asynchronously. Without this wait, the size check after
            // showNormal() could pass on the old size before any new layout had taken place.
            QTRY_VERIFY(form->centralWidget()->width() > 594);
            form->showNormal();
            QTRY_COMPARE(form->centralWidget()->size(), QSize(594, 532));
        }
        const QRect place = form->Label1->geometry();
        const QFontMetrics metrics(form->Label1->font());
        QVERIFY2(place.width() >= metrics.horizontalAdvance(QStringLiteral("ASCII")),
            qPrintable(QStringLiteral("%1 wide").arg(place.width())));
        QVERIFY(place.width() >= 50);
        QVERIFY(place.height() >= std::max(22, metrics.height()));
        // QRect::right() is left + width - 1, the last column covered. With the group box starting
        // at 320, columns 314 to 319 stay free.
        QCOMPARE(place.right(), 313);
        // One pixel of slack, since the centre of a whole-pixel rectangle is rounded when its
        // height is even.
        QVERIFY(std::abs(place.center().y() - 499) <= 1);
        QVERIFY(!place.intersects(form->GroupBox1->geometry()));
    }

    void captions()
    {
        const QList<QAction*> headers = form->menuBar()->actions();
        QCOMPARE(headers.size(), 2);
        QCOMPARE(headers[0]->text(), QStringLiteral("файл"));
        QCOMPARE(headers[1]->text(), QStringLiteral("правка"));
        const QStringList file {"Открыть", "Сохранить", "Сохранить как...", "Выход", "Новый"};
        const QStringList edit {"Перевести в символы", "Переводить срузу", "Найти…", "Найти далее",
            "Заменить…", "Перейти к строке…", "Что за символ у курсора"};
        QStringList shownFile;
        for (QAction* action : form->N1->actions())
            shownFile << action->text();
        QStringList shownEdit;
        for (QAction* action : form->N2->actions())
            shownEdit << action->text();
        // Whole lists are compared, so order and number count as well; a separator would show up
        // as an extra empty string.
        QCOMPARE(shownFile, file);
        QCOMPARE(shownEdit, edit);
        QCOMPARE(form->N1->actions()[3], form->N8);
        QCOMPARE(form->N8->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
        // No access keys anywhere: no caption may carry an '&'.
        for (QAction* action : form->findChildren<QAction*>())
            QVERIFY2(!action->text().contains(u'&'), qPrintable(action->text()));
        QCOMPARE(form->GroupBox1->title(), QStringLiteral("DEC or HEX or BIN "));
        QCOMPARE(form->RadioButton1->text(), QStringLiteral("Dec"));
        QCOMPARE(form->RadioButton2->text(), QStringLiteral("Hex"));
        QCOMPARE(form->RadioButton3->text(), QStringLiteral("Bin"));
        QCOMPARE(form->Button1->text(), QStringLiteral("Перевести"));
        QCOMPARE(form->Label1->text(), QStringLiteral("ASCII"));
        QVERIFY(form->Label1->font().bold());
        QVERIFY(form->Label1->font().underline());
        // pixelSize() is -1 for a font sized in points, so this also requires a size set in
        // pixels.
        QCOMPARE(form->Label1->font().pixelSize(), 19);
    }

    // What is drawn, not what is set: a pixel of each part of the window.
    void colours_data()
    {
        // Points are in client coordinates and must stay inside the rectangles of layout_data(): y
        // 324 falls in the gap between the output pane's last row, 320, and the input pane's
        // first, 328.
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("window background between the panes")
            << QPoint(300, 324) << QColor(0, 0, 128);
        QTest::newRow("output pane background") << QPoint(200, 150) << QColor(0, 0, 0);
        QTest::newRow("input pane background") << QPoint(200, 400) << QColor(255, 255, 255);
        QTest::newRow("status bar, right of its text") << QPoint(400, 523) << QColor(192, 192, 192);
    }
    void colours()
    {
        QFETCH(QPoint, at);
        QFETCH(QColor, colour);
        // Grabbing the central widget leaves the menu bar out, so the points need no offset. Image
        // pixels match widget coordinates only at a device pixel ratio of 1.
        const QImage image = form->centralWidget()->grab().toImage();
        QCOMPARE(image.pixelColor(at), colour);
    }

    void maximiseAndRestore()
    {
        form->showMaximized();
        QTRY_VERIFY(form->centralWidget()->width() > 594);
        QTRY_VERIFY(form->centralWidget()->height() > 532);
        // Read only after both waits, as every expected place below is derived from this size.
        const QSize client = form->centralWidget()->size();
        QCOMPARE(form->Memo2->geometry(), QRect(0, 0, client.width(), 321));
        QCOMPARE(form->Memo1->geometry(), QRect(0, 328, client.width(), 150));
        QCOMPARE(form->Button1->geometry(), QRect(0, 488, 153, 25));
        QCOMPARE(form->StatusBar1->geometry(), QRect(0, client.height() - 19, client.width(), 19));
        // The distance to the right edge stays as designed, 281 for the label and 274 for the
        // group box. In a client 1920 wide, the label would end at 1639 and the group box start at
        // 1646.
        QCOMPARE(client.width() - form->Label1->geometry().right(), 594 - 313);
        QCOMPARE(client.width() - form->GroupBox1->geometry().left(), 594 - 320);
        QCOMPARE(form->Label1->size(), form->Label1->sizeHint().expandedTo(QSize(50, 22)));
        // While maximised, the size step that holds the border must be off; FrameFixedAt() below
        // checks that it is back after the restore.
        QVERIFY(form->windowHandle()->sizeIncrement().width() <= 0);
        QVERIFY(form->windowHandle()->minimumSize().width() < client.width());
        QCOMPARE(form->GroupBox1->size(), QSize(274, 32));
        // One pixel as a fraction of the height, the tolerance for rounding a centre to whole
        // pixels.
        const double pixel = 1.0 / client.height();
        // Vertically these two keep their relative centre, not a distance to an edge: in a client
        // 1064 high, twice the design, the label's centre would move from 499 to 998 and the group
        // box's from 496 to 992.
        QVERIFY(std::abs(CentreFraction(form->Label1, client.height()) - 499.0 / 532) <= pixel);
        QVERIFY(std::abs(CentreFraction(form->GroupBox1, client.height()) - 496.0 / 532) <= pixel);
        QCOMPARE(form->RadioButton3->geometry(), QRect(225, 11, 41, 17));

        form->showNormal();
        QTRY_COMPARE(form->centralWidget()->size(), QSize(594, 532));
        // Uses the restored window's own size, so the base and minimum sizes must again equal it
        // exactly.
        const QByteArray faults = FrameFixedAt(*form, form->size());
        QVERIFY2(faults.isEmpty(), faults.constData());
        QCOMPARE(form->GroupBox1->geometry(), QRect(320, 480, 274, 32));
        QCOMPARE(form->Memo1->geometry(), QRect(0, 328, 594, 150));
    }
};

int RunStartupTest(int argc, char** argv)
{
    return RunTest<StartupTest>(argc, argv);
}

#include "tst_startup.moc"
