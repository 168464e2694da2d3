// SPDX-License-Identifier: MIT
// Text dragged in the input pane, out of it and into it. The drag starts
// from real mouse events; the system's drag loop cannot run offscreen, so
// the pane's drag runner stands in for it: it records what the drag carries
// and offers, sends the enter, move and drop events to the viewport, as the
// loop would over the pane, and returns the action the drop ended in.
#include "testmain.h"

#include "markedtext.h"
#include "panepoint.h"
#include "panes/inputpane.h"

#include <QApplication>
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

namespace {

const Qt::DropActions CopyOrMove = Qt::CopyAction | Qt::MoveAction;

void Load(InputPane& pane, const QByteArray& bytes)
{
    pane.LoadFromFile(TextBuffer::fromFileBytes(bytes.toStdString()));
}

// What the runner saw of the drag the pane started.
struct Started {
    bool hasText = false;
    QString text;
    QStringList formats;
    Qt::DropActions offered;
    Qt::DropAction proposed = Qt::IgnoreAction;
};

// Drags over the pane's viewport to `to` and drops there with `modifiers`,
// as the drag loop does with the pane's own drag over the pane.
Qt::DropAction DragOverAndDrop(InputPane& pane, const QMimeData* mime, Qt::DropActions offered,
    QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    QWidget* vp = pane.viewport();
    QDragEnterEvent enter(from, offered, mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(to, offered, mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(vp, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(vp, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(QPointF(to), offered, mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(vp, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

}  // namespace

class TextDragTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dragWithinThePane_data();
    void dragWithinThePane();
    void dragCarriesTheSelectionAsText();
    void redoMakesTheMoveAgain();
    void dragOut_data();
    void dragOut();
    void moveOutAfterAnEditTakesNothing();
    void largeSelectionDragsWithoutText();
    void clickOnTheSelectionPlacesTheCaret();
    void smallMoveStartsNoDrag();
    void dropFromOutside_data();
    void dropFromOutside();
    void dropCaretIsDrawnWhereItWouldDrop();
    void dragNearTheEdgeScrolls();

private:
    // Presses on the selection, then moves to `to`, which starts the drag
    // that `runner` carries out.
    void dragSelection(QPoint to, const InputPane::DragRunner& runner);
    // The same, the runner dropping onto the pane at `to` with `modifiers`.
    Qt::DropAction dragSelectionTo(QPoint to, Qt::KeyboardModifiers modifiers = {});

    std::unique_ptr<InputPane> pane_;
    std::optional<Started> started_;
};

void TextDragTest::init()
{
    pane_ = std::make_unique<InputPane>();
    pane_->resize(400, 200);
    pane_->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
    started_.reset();
}

void TextDragTest::cleanup()
{
    pane_.reset();
}

void TextDragTest::dragSelection(QPoint target, const InputPane::DragRunner& runner)
{
    const std::int64_t from = std::min(pane_->anchorPosition(), pane_->caretPosition());
    const std::int64_t to = std::max(pane_->anchorPosition(), pane_->caretPosition());
    // A little into a character in the middle of it.
    const QPoint press = PointAt(*pane_, from + (to - from) / 2) + QPoint(2, 0);
    pane_->setDragRunner([&](QDrag& drag, Qt::DropActions offered, Qt::DropAction proposed) {
        const QMimeData* mime = drag.mimeData();
        started_ = Started {mime->hasText(), mime->text(), mime->formats(), offered, proposed};
        return runner(drag, offered, proposed);
    });
    QWidget* vp = pane_->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, press);
    QTest::mouseMove(vp, target);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, target);
}

Qt::DropAction TextDragTest::dragSelectionTo(QPoint to, Qt::KeyboardModifiers modifiers)
{
    Qt::DropAction result = Qt::IgnoreAction;
    const QPoint from = PointAt(*pane_, std::min(pane_->anchorPosition(), pane_->caretPosition()));
    dragSelection(to, [&](QDrag& drag, Qt::DropActions offered, Qt::DropAction) {
        result = DragOverAndDrop(*pane_, drag.mimeData(), offered, from, to, modifiers);
        return result;
    });
    return result;
}

void TextDragTest::dragWithinThePane_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<int>("drop");  // a place in the text as it starts
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("action");

    const int move = Qt::MoveAction, copy = Qt::CopyAction, none = Qt::IgnoreAction;
    QTest::newRow("moved forward")
        << QByteArray("ab ^cd| ef") << 8 << false << QByteArray("ab  efcd|") << move;
    QTest::newRow("moved back") << QByteArray("ab cd ^ef|") << 0 << false << QByteArray("ef|ab cd ")
                                << move;
    QTest::newRow("moved to another line")
        << QByteArray("ab\n|cd^\nef") << 1 << false << QByteArray("acd|b\n\nef") << move;
    QTest::newRow("moved with its line break")
        << QByteArray("^ab\n|cd\nef") << 8 << false << QByteArray("cd\nefab\n|") << move;
    QTest::newRow("copied with Ctrl")
        << QByteArray("ab ^cd| ef") << 0 << true << QByteArray("cd|ab cd ef") << copy;
    QTest::newRow("copied just after itself")
        << QByteArray("ab ^cdefgh| ij") << 9 << true << QByteArray("ab cdefghcdefgh| ij") << copy;
    QTest::newRow("moved onto itself")
        << QByteArray("ab ^cdefghij| kl") << 4 << false << QByteArray("ab ^cdefghij| kl") << none;
    QTest::newRow("moved to its own end")
        << QByteArray("ab ^cdefghij| kl") << 11 << false << QByteArray("ab ^cdefghij| kl") << none;
    QTest::newRow("moved to its own start")
        << QByteArray("ab |cdefghij^ kl") << 3 << false << QByteArray("ab |cdefghij^ kl") << none;
    QTest::newRow("copied into itself")
        << QByteArray("ab ^cdefghij| kl") << 4 << true << QByteArray("ab ^cdefghij| kl") << none;
}

// The drop makes one step that Ctrl+Z takes back whole, with the selection
// as it was; a drop onto the selection itself makes none.
void TextDragTest::dragWithinThePane()
{
    QFETCH(QByteArray, start);
    QFETCH(int, drop);
    QFETCH(bool, ctrl);
    QFETCH(QByteArray, expected);
    QFETCH(int, action);
    SetMarked(*pane_, start);
    const QByteArray before = Marked(*pane_);
    const QPoint to = PointAt(*pane_, drop);
    QCOMPARE(int(dragSelectionTo(to, ctrl ? Qt::ControlModifier : Qt::NoModifier)), action);
    QVERIFY2(started_, "no drag started");
    QCOMPARE(Marked(*pane_), expected);
    QCOMPARE(pane_->dropPosition(), std::int64_t(-1));  // the drop caret is gone
    if (action == Qt::IgnoreAction) {
        QVERIFY(!pane_->isUndoAvailable());
        return;
    }
    QTest::keyClick(pane_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Marked(*pane_), before);
    QVERIFY(!pane_->isUndoAvailable());
}

void TextDragTest::dragCarriesTheSelectionAsText()
{
    Load(*pane_, QByteArray("x\xdf\r\n\x98\x01y", 7));
    pane_->setSelection(1, 5);
    dragSelectionTo(PointAt(*pane_, 7));
    QVERIFY2(started_, "no drag started");
    QVERIFY(started_->hasText);
    // As a copy gives it: real characters, lines joined by "\n".
    QCOMPARE(started_->text, QStringLiteral("Я\n") + QChar(0x98) + QChar(1));
    QCOMPARE(started_->offered, CopyOrMove);
    QCOMPARE(started_->proposed, Qt::MoveAction);
    QCOMPARE(QByteArray::fromStdString(pane_->bytes()), QByteArray("xy\xdf\r\n\x98\x01", 7));
}

void TextDragTest::redoMakesTheMoveAgain()
{
    SetMarked(*pane_, "one ^two| three");
    dragSelectionTo(PointAt(*pane_, 15));
    const QByteArray moved = Marked(*pane_);
    QCOMPARE(moved, QByteArray("one  threetwo|"));
    QTest::keyClick(pane_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Marked(*pane_), QByteArray("one ^two| three"));
    QTest::keyClick(pane_.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Marked(*pane_), moved);
    QTest::keyClick(pane_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Marked(*pane_), QByteArray("one ^two| three"));
}

void TextDragTest::dragOut_data()
{
    QTest::addColumn<int>("action");  // what the other program took it as
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("moved out") << int(Qt::MoveAction) << QByteArray("ab | ef");
    QTest::newRow("copied out") << int(Qt::CopyAction) << QByteArray("ab ^cd| ef");
    QTest::newRow("refused") << int(Qt::IgnoreAction) << QByteArray("ab ^cd| ef");
}

// Out to another program: a move takes the text from the pane, as one step.
void TextDragTest::dragOut()
{
    QFETCH(int, action);
    QFETCH(QByteArray, expected);
    SetMarked(*pane_, "ab ^cd| ef");
    dragSelection(QPoint(pane_->viewport()->width() - 5, 5),
        [&](QDrag&, Qt::DropActions, Qt::DropAction) { return Qt::DropAction(action); });
    QVERIFY2(started_, "no drag started");
    QCOMPARE(started_->text, QStringLiteral("cd"));
    QCOMPARE(Marked(*pane_), expected);
    QCOMPARE(pane_->isUndoAvailable(), action == Qt::MoveAction);
    QTest::keyClick(pane_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Marked(*pane_), QByteArray("ab ^cd| ef"));
}

// Should the text change while the drag runs, the places it started from no
// longer hold what was dragged: a move out then takes nothing away.
void TextDragTest::moveOutAfterAnEditTakesNothing()
{
    SetMarked(*pane_, "ab ^cd| ef");
    dragSelection(
        QPoint(pane_->viewport()->width() - 5, 5), [&](QDrag&, Qt::DropActions, Qt::DropAction) {
            pane_->setSelection(0, 0);
            QTest::keyClick(pane_.get(), Qt::Key_X);
            return Qt::MoveAction;
        });
    QVERIFY2(started_, "no drag started");
    QCOMPARE(QByteArray::fromStdString(pane_->bytes()), QByteArray("xab cd ef"));
}

// Over 16 MiB the drag carries no text, so no other program takes (or, by
// a move, takes away) the selection; within the pane it moves all the same.
void TextDragTest::largeSelectionDragsWithoutText()
{
    constexpr int Large = (16 << 20) + 1;
    QByteArray text = "ab\n" + QByteArray(Large, 'x') + "\ncd";
    Load(*pane_, text);
    // The long line and its break; the caret at its start keeps that in sight.
    const std::int64_t from = 3, to = 4 + Large;
    pane_->setSelection(to, from);
    dragSelection(QPoint(20, 5), [&](QDrag&, Qt::DropActions, Qt::DropAction) {
        return Qt::MoveAction;  // as if another program had taken it
    });
    QVERIFY2(started_, "no drag started");
    QVERIFY(!started_->hasText);
    QVERIFY(started_->formats.isEmpty());
    QCOMPARE(QByteArray::fromStdString(pane_->bytes()).size(), text.size() + 2);  // CR LF
    QVERIFY(!pane_->isUndoAvailable());

    pane_->setSelection(to, from);
    QCOMPARE(dragSelectionTo(PointAt(*pane_, 0)), Qt::MoveAction);
    QCOMPARE(pane_->lineLength(0), std::int64_t(Large));
    QCOMPARE(pane_->lines().line(1), std::string("ab"));
    QCOMPARE(pane_->lines().line(2), std::string("cd"));
    QTest::keyClick(pane_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane_->lines().line(0), std::string("ab"));
    QCOMPARE(pane_->lineLength(1), std::int64_t(Large));
    QCOMPARE(pane_->anchorPosition(), to);
    QCOMPARE(pane_->caretPosition(), from);
}

// Pressed on the selection and let go without a drag: the caret goes there
// and the selection is gone, as in any text field.
void TextDragTest::clickOnTheSelectionPlacesTheCaret()
{
    SetMarked(*pane_, "ab ^cdef| gh");
    pane_->setDragRunner([&](QDrag&, Qt::DropActions, Qt::DropAction) {
        started_ = Started {};
        return Qt::IgnoreAction;
    });
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, PointAt(*pane_, 5));
    QVERIFY(!started_);
    QCOMPARE(Marked(*pane_), QByteArray("ab cd|ef gh"));
}

// Less than the drag distance is still a click; and a press beside the
// selection selects anew, without any drag.
void TextDragTest::smallMoveStartsNoDrag()
{
    SetMarked(*pane_, "ab ^cdef| gh");
    pane_->setDragRunner([&](QDrag&, Qt::DropActions, Qt::DropAction) {
        started_ = Started {};
        return Qt::IgnoreAction;
    });
    QWidget* vp = pane_->viewport();
    const QPoint at = PointAt(*pane_, 5);
    const int near = QApplication::startDragDistance() - 1;
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    QTest::mouseMove(vp, at + QPoint(near, 0));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at + QPoint(near, 0));
    QVERIFY(!started_);
    QCOMPARE(pane_->hasSelection(), false);

    SetMarked(*pane_, "ab ^cdef| gh");
    QTest::mousePress(vp, Qt::LeftButton, {}, PointAt(*pane_, 1));
    QTest::mouseMove(vp, PointAt(*pane_, 5));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, PointAt(*pane_, 5));
    QVERIFY(!started_);
    QCOMPARE(Marked(*pane_), QByteArray("a^b cd|ef gh"));
}

void TextDragTest::dropFromOutside_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Cyrillic") << QStringLiteral("Жж") << QByteArray("ab\xc6\xe6|cd");
    QTest::newRow("missing from the code page")
        << QStringLiteral("中€ç") << QByteArray("ab?\x88?|cd");
    QTest::newRow("line breaks") << QStringLiteral("x\r\ny\rz") << QByteArray("abx\ny\nz|cd");
}

// Text from another program goes in where it is dropped, in the code page,
// with the caret after it and nothing selected, as QPlainTextEdit leaves it;
// Ctrl+Z takes it back with the selection from before.
void TextDragTest::dropFromOutside()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    SetMarked(*pane_, "^a|bcd");
    QMimeData mime;
    mime.setText(text);
    const QPoint at = PointAt(*pane_, 2);
    QCOMPARE(DragOverAndDrop(*pane_, &mime, CopyOrMove, at, at, {}), Qt::CopyAction);
    QCOMPARE(Marked(*pane_), expected);
    QTest::keyClick(pane_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Marked(*pane_), QByteArray("^a|bcd"));
    QVERIFY(!pane_->isUndoAvailable());
}

// While a drag is over the pane, a caret stands where it would drop, and
// follows it; it goes when the drag leaves.
void TextDragTest::dropCaretIsDrawnWhereItWouldDrop()
{
    pane_->clearFocus();
    Load(*pane_, "a        b        c");
    QWidget* vp = pane_->viewport();
    const QImage plain = vp->grab().toImage();
    QMimeData mime;
    mime.setText("t");
    const auto columnsChanged = [&](const QImage& now) {
        QList<int> columns;
        for (int x = 0; x < now.width(); ++x)
            for (int y = 0; y < now.height(); ++y)
                if (now.pixel(x, y) != plain.pixel(x, y)) {
                    columns += x;
                    break;
                }
        return columns;
    };
    QDragEnterEvent enter(QPoint(1, 1), CopyOrMove, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &enter);
    QVERIFY(enter.isAccepted());
    for (const int pos : {4, 13}) {
        const QPoint at = PointAt(*pane_, pos);
        QDragMoveEvent move(at, CopyOrMove, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(pane_->dropPosition(), std::int64_t(pos));
        const QList<int> columns = columnsChanged(vp->grab().toImage());
        QCOMPARE(columns.size(), 1);
        QVERIFY2(std::abs(columns.first() - at.x()) <= 1,
            qPrintable(
                QStringLiteral("drawn at %1, expected at %2").arg(columns.first()).arg(at.x())));
    }
    QDragLeaveEvent leave;
    QApplication::sendEvent(vp, &leave);
    QCOMPARE(pane_->dropPosition(), std::int64_t(-1));
    QVERIFY(columnsChanged(vp->grab().toImage()).isEmpty());
}

// Held near the bottom edge, a drag scrolls the pane, and the drop place goes
// with it; away from the edge it stops.
void TextDragTest::dragNearTheEdgeScrolls()
{
    QByteArray text;
    for (int i = 0; i < 1000; ++i)
        text += "line\n";
    Load(*pane_, text);
    QWidget* vp = pane_->viewport();
    QMimeData mime;
    mime.setText("t");
    const QPoint nearBottom(10, vp->height() - 3);
    QDragEnterEvent enter(nearBottom, CopyOrMove, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(nearBottom, CopyOrMove, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    QTRY_VERIFY_WITH_TIMEOUT(pane_->verticalScrollBar()->value() >= 5, 3000);
    const std::int64_t dropAt = pane_->dropPosition();
    QVERIFY2(dropAt >= 5 * 5, qPrintable(QString::number(dropAt)));
    QDragMoveEvent middle(QPoint(10, vp->height() / 2), CopyOrMove, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &middle);
    const int stopped = pane_->verticalScrollBar()->value();
    QTest::qWait(300);
    QCOMPARE(pane_->verticalScrollBar()->value(), stopped);
    QDropEvent drop(QPointF(10, vp->height() / 2), CopyOrMove, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &drop);
    QVERIFY(drop.isAccepted());
    int dropped = 0;
    while (dropped < pane_->lines().count() && pane_->lines().line(dropped) == "line")
        ++dropped;
    QVERIFY2(dropped > stopped, qPrintable(QStringLiteral("dropped in line %1").arg(dropped)));
}

CHARCODES_TEST_MAIN(TextDragTest)

#include "tst_textdrag.moc"
