// SPDX-License-Identifier: MIT
// Both panes beside a QPlainTextEdit of the same font and size, driven by the
// same keys and the same held mouse: PageUp and PageDown land the caret and
// the view where Qt's field lands them, and a selection held past the edge
// scrolls at Qt's pace.
#include "panes/autoscroll.h"
#include "panes/inputpane.h"
#include "panes/outputpane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Lines = 30;
constexpr int InSight = 9;

// Where the caret and the view are: the caret's line and anchor's line, and
// the top line, all from 1.
struct Spot {
    int caret = 0;
    int anchor = 0;
    int top = 0;
    bool operator==(const Spot&) const = default;
};

QString Describe(const Spot& s)
{
    return QStringLiteral("caret %1, anchor %2, top %3").arg(s.caret).arg(s.anchor).arg(s.top);
}

// Gives `view` a viewport of `height` pixels, whatever its frame and bars.
void SetViewportHeight(QAbstractScrollArea* view, int height)
{
    view->resize(300, height + (view->height() - view->viewport()->height()));
    QApplication::processEvents();
    view->resize(300, height + (view->height() - view->viewport()->height()));
    QApplication::processEvents();
}

}  // namespace

class BesidePlainTextTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pageKeysMoveAsQtsField_data();
    void pageKeysMoveAsQtsField();
    void paceTableIsQtsOwn_data();
    void paceTableIsQtsOwn();
    void heldSelectionScrollsAtQtsPace_data();
    void heldSelectionScrollsAtQtsPace();

private:
    Spot plainSpot() const;
    Spot inputSpot() const;
    Spot outputSpot() const;
    std::unique_ptr<QWidget> window_;
    QPlainTextEdit* plain_ = nullptr;
    InputPane* input_ = nullptr;
    OutputPane* output_ = nullptr;
};

void BesidePlainTextTest::init()
{
    window_ = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(window_.get());
    plain_ = new QPlainTextEdit;
    plain_->setLineWrapMode(QPlainTextEdit::NoWrap);
    input_ = new InputPane;
    output_ = new OutputPane;
    for (QWidget* w : std::initializer_list<QWidget*> {plain_, input_, output_}) {
        w->setFont(plain_->font());
        layout->addWidget(w);
    }
    layout->addStretch();
    window_->resize(1000, 600);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void BesidePlainTextTest::cleanup()
{
    window_.reset();
}

Spot BesidePlainTextTest::plainSpot() const
{
    const QTextCursor c = plain_->textCursor();
    return {c.blockNumber() + 1, plain_->document()->findBlock(c.anchor()).blockNumber() + 1,
        plain_->verticalScrollBar()->value() + 1};
}

Spot BesidePlainTextTest::inputSpot() const
{
    const TextBuffer& text = input_->textBuffer();
    return {text.lineOf(input_->caretPosition()) + 1, text.lineOf(input_->anchorPosition()) + 1,
        input_->verticalScrollBar()->value() + 1};
}

Spot BesidePlainTextTest::outputSpot() const
{
    return {output_->caretUnit().line + 1, output_->anchorUnit().line + 1,
        output_->verticalScrollBar()->value() + 1};
}

void BesidePlainTextTest::pageKeysMoveAsQtsField_data()
{
    // Keys: D PageDown, U PageUp, S Shift+PageDown, s Shift+PageUp, j Down,
    // E Ctrl+End, H Ctrl+Home.
    QTest::addColumn<QString>("keys");
    // The part of a tenth line in sight below the nine: half a line, or all
    // but less than the margin above the first line (from the top only: once
    // scrolled, Qt's field has no margin above and a tenth line in sight).
    QTest::addColumn<bool>("thinCut");
    QTest::newRow("down from the top") << "D" << false;
    QTest::newRow("down twice, up twice") << "DDUU" << false;
    QTest::newRow("down past the end") << "DDDD" << false;
    QTest::newRow("up from the end") << "EU" << false;
    QTest::newRow("up, then up at the top") << "jjjDUUU" << false;
    QTest::newRow("shift selects by a page") << "jjS" << false;
    QTest::newRow("shift down then up") << "jjSSs" << false;
    QTest::newRow("a move between page keys") << "DjD" << false;
    QTest::newRow("down, the cut line short by less than the margin") << "D" << true;
}

void BesidePlainTextTest::pageKeysMoveAsQtsField()
{
    QFETCH(QString, keys);
    QFETCH(bool, thinCut);
    QString text;
    std::vector<std::string> lines;
    for (int i = 1; i <= Lines; ++i) {
        text += QStringLiteral("line %1\n").arg(i);
        lines.push_back("line " + std::to_string(i));
    }
    text.chop(1);
    plain_->setPlainText(text);
    input_->document().LoadFromFile(TextBuffer::fromFileBytes(text.toStdString()));
    output_->setLines(lines);
    // Nine lines wholly in sight and a part of the tenth, in each.
    const int h = plain_->fontMetrics().lineSpacing();
    QCOMPARE(input_->fontMetrics().lineSpacing(), h);
    for (QAbstractScrollArea* view :
        std::initializer_list<QAbstractScrollArea*> {plain_, input_, output_})
        SetViewportHeight(view, InSight * h + 4 + (thinCut ? h - 2 : h / 2));

    QString done;
    for (const QChar key : keys) {
        done += key;
        for (QWidget* w : std::initializer_list<QWidget*> {plain_, input_, output_}) {
            w->setFocus();
            switch (key.unicode()) {
            case 'D':
                QTest::keyClick(w, Qt::Key_PageDown);
                break;
            case 'U':
                QTest::keyClick(w, Qt::Key_PageUp);
                break;
            case 'S':
                QTest::keyClick(w, Qt::Key_PageDown, Qt::ShiftModifier);
                break;
            case 's':
                QTest::keyClick(w, Qt::Key_PageUp, Qt::ShiftModifier);
                break;
            case 'j':
                QTest::keyClick(w, Qt::Key_Down);
                break;
            case 'E':
                QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
                break;
            case 'H':
                QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier);
                break;
            }
        }
        const Spot qt = plainSpot();
        QVERIFY2(inputSpot() == qt,
            qPrintable(QStringLiteral("after %1: input pane %2, QPlainTextEdit %3")
                           .arg(done, Describe(inputSpot()), Describe(qt))));
        // The output pane's text starts 2 px higher than Qt's field's, so
        // where the cut is that thin, a line more is wholly in sight there.
        if (thinCut)
            continue;
        QVERIFY2(outputSpot() == qt,
            qPrintable(QStringLiteral("after %1: output pane %2, QPlainTextEdit %3")
                           .arg(done, Describe(outputSpot()), Describe(qt))));
    }
}

// The pace as Qt's text views count it: the distance past the viewport's
// last pixel, less one and at least 7, gives a step every 4900 / d² ms.
void BesidePlainTextTest::paceTableIsQtsOwn_data()
{
    QTest::addColumn<int>("below");
    QTest::addColumn<int>("interval");
    QTest::newRow("inside") << -5 << 0;
    QTest::newRow("on the last row") << 0 << 0;
    QTest::newRow("1 px past") << 1 << 100;
    QTest::newRow("3 px past") << 3 << 100;
    QTest::newRow("8 px past") << 8 << 100;
    QTest::newRow("10 px past") << 10 << 60;
    QTest::newRow("20 px past") << 20 << 13;
    QTest::newRow("40 px past") << 40 << 3;
    QTest::newRow("60 px past") << 60 << 1;
}

void BesidePlainTextTest::paceTableIsQtsOwn()
{
    QFETCH(int, below);
    QFETCH(int, interval);
    const QRect area(0, 0, 200, 100);
    // `below` pixels under the viewport's last row, as Qt measures it.
    QCOMPARE(
        AutoScrollInterval(area, QPoint(50, area.top() + area.height() - 1 + below)), interval);
    QCOMPARE(AutoScrollInterval(area, QPoint(50, area.top() - below)), interval);
}

void BesidePlainTextTest::heldSelectionScrollsAtQtsPace_data()
{
    QTest::addColumn<int>("below");
    QTest::addColumn<bool>("above");  // held above the top instead
    QTest::newRow("3 px below") << 3 << false;
    QTest::newRow("20 px below") << 20 << false;
    QTest::newRow("3 px above") << 3 << true;
    QTest::newRow("20 px above") << 20 << true;
}

// Lines scrolled in the same time, the pointer held the same distance below
// each view's viewport; Qt's field runs first and last, so that a machine
// slowed in the middle shows as Qt's two figures apart.
void BesidePlainTextTest::heldSelectionScrollsAtQtsPace()
{
    QFETCH(int, below);
    QFETCH(bool, above);
    QString text;
    std::vector<std::string> lines(5000, "x");
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("x\n");
    plain_->setPlainText(text);
    input_->document().LoadFromFile(TextBuffer::fromFileBytes(text.toStdString()));
    output_->setLines(lines);

    constexpr int Millis = 700;
    auto paceOf = [&](QAbstractScrollArea* view) {
        QWidget* vp = view->viewport();
        view->verticalScrollBar()->setValue(above ? view->verticalScrollBar()->maximum() : 0);
        view->setFocus();
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(10, above ? vp->height() - 10 : 10));
        const QPoint held(10, above ? -below : vp->height() - 1 + below);
        // Qt's field asks the pointer of the system at each step.
        QCursor::setPos(vp->mapToGlobal(held));
        QTest::mouseMove(vp, held);
        const int from = view->verticalScrollBar()->value();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(Millis);
        const double pace =
            std::abs(view->verticalScrollBar()->value() - from) * 1000.0 / clock.elapsed();
        QTest::mouseRelease(vp, Qt::LeftButton, {}, held);
        return pace;
    };
    const double qtBefore = paceOf(plain_);
    const double in = paceOf(input_);
    const double out = paceOf(output_);
    const double qtAfter = paceOf(plain_);
    const double qt = (qtBefore + qtAfter) / 2;
    const QString figures = QStringLiteral("lines/s: QPlainTextEdit %1 and %2, input pane %3, "
                                           "output pane %4")
                                .arg(qtBefore)
                                .arg(qtAfter)
                                .arg(in)
                                .arg(out);
    qInfo("%s", qPrintable(figures));
    QVERIFY2(qt > 0, qPrintable(figures));
    for (const double pane : {in, out})
        QVERIFY2(pane > qt * 0.6 && pane < qt * 1.6, qPrintable(figures));
}

QTEST_MAIN(BesidePlainTextTest)
#include "tst_besideplaintext.moc"
