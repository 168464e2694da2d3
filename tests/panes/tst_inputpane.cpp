// SPDX-License-Identifier: MIT
// The input pane driven by real key events, clipboard pastes and files.
#include "testmain.h"
#include "tests/support/panewindow.h"
#include "typing.h"

#include "disk/readfile.h"
#include "markedtext.h"
#include "panes/inputpane.h"
#include "services/fileerror.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the text line by line through lines(), where BytesOf takes it whole from bytes(). A test
// that compares the two, as editing() does, checks that both views of the pane agree.
std::vector<std::string> LinesOf(const InputPane& pane)
{
    std::vector<std::string> out;
    for (int i = 0; i < pane.lines().count(); ++i)
        out.push_back(pane.lines().line(i));
    return out;
}

// The bytes carry CR LF for each break, whatever was typed, pasted or loaded, while a position in
// the pane counts a break as one. In "a\r\nb" the b is at index 3 here but at position 2 for
// setSelection and caretPosition.
QByteArray BytesOf(const InputPane& pane)
{
    return QByteArray::fromStdString(pane.bytes());
}

// An existing file of the same name is cut to nothing and written anew, so tests may reuse names.
// The QFile closes on return, which puts the bytes on disk before the caller reads the path. A
// failed write ends the whole program, since no test could mean anything after it.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The pane's lines as a follower of linesReplaced sees them.
class Mirror : public QObject {
public:
    // The starting copy is taken in the constructor, so the pane must not be edited between that
    // and the connect. With the mirror as receiver, the connection goes away with it; the pane is
    // only borrowed.
    explicit Mirror(InputPane* pane)
        : pane_(pane)
    {
        blocks_ = allBlocks();
        connect(pane, &InputPane::linesReplaced, this, &Mirror::replace);
    }
    // Splitting at CR leaves the LF of each pair at the front of the next piece, where it is cut
    // off: "a\r\nb" gives "a" and "\nb", then "a" and "b". An empty text splits into one empty
    // piece, so back() is valid, and dropping that piece leaves no lines.
    std::vector<std::string> allBlocks() const
    {
        std::vector<std::string> out;
        for (const QByteArray& line : QByteArray::fromStdString(pane_->bytes()).split('\r'))
            out.push_back(line.startsWith('\n') ? line.mid(1).toStdString() : line.toStdString());
        // As lines() counts them: no line after a final break.
        if (out.back().empty())
            out.pop_back();
        return out;
    }
    const std::vector<std::string>& blocks() const { return blocks_; }

private:
    // Takes only the reported range from the pane and keeps its own copy of the other lines. A
    // range reported too small, too large or in the wrong place therefore leaves blocks()
    // different from allBlocks(), which is what the random test looks for.
    void replace(int first, int removed, int added)
    {
        const std::vector<std::string> now = allBlocks();
        // `first` and `removed` count lines of the old text, `first` and `added` lines of the new
        // one, so the old lines go before the new ones come. For 1, 1, 2 on a, b, c the b is
        // erased, then now[1] and now[2] go in before c.
        blocks_.erase(blocks_.begin() + first, blocks_.begin() + first + removed);
        for (int i = 0; i < added; ++i)
            blocks_.insert(blocks_.begin() + first + i, now[std::size_t(first + i)]);
    }
    InputPane* pane_;
    std::vector<std::string> blocks_;
};

// Where the mouse must go to hit the place before byte `pos`.
QPoint PointAt(InputPane& pane, std::int64_t pos)
{
    // The pane tells only where its caret is drawn, so the caret is put at `pos` for a moment and
    // the selection then restored, anchor first and caret second. Callers must not do this in the
    // middle of a drag, whose selection it would disturb.
    const std::int64_t caret = pane.caretPosition(), anchor = pane.anchorPosition();
    pane.setSelection(pos, pos);
    // The rectangle is in the pane's coordinates while the mouse events go to the viewport, hence
    // the mapping at the end.
    const QRect r = pane.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    pane.setSelection(anchor, caret);
    return pane.viewport()->mapFrom(&pane, QPoint(r.center().x(), r.center().y()));
}

// Runs a little script of user actions, separated by ";":
//   key:Ctrl+Left   type:text   clip:text (puts text on the clipboard)
//   typewith:Ctrl+Alt:text (typed with those keys held)
//   click:N  shiftclick:N  dblclick:N  tripleclick:N  drag:N-M  dbldrag:N-M  (places)
void Act(InputPane& pane, const QString& script)
{
    QWidget* vp = pane.viewport();
    // Only the first colon parts the verb from its argument, so an argument may hold colons, as
    // typewith needs; a semicolon always ends the step and cannot be typed or put on the clipboard
    // this way.
    for (const QString& step : script.split(u';')) {
        const QString verb = step.section(u':', 0, 0);
        const QString arg = step.section(u':', 1);
        if (verb == "key") {
            // A key sequence can hold several chords; only the first is pressed.
            const QKeyCombination k = QKeySequence::fromString(arg)[0];
            QTest::keyClick(&pane, k.key(), k.keyboardModifiers());
        } else if (verb == "type") {
            Type(&pane, arg);
        } else if (verb == "typewith") {
            Qt::KeyboardModifiers held;
            // Any name other than Ctrl and Alt counts as Meta, so a script that wants Shift has to
            // use "key" instead.
            for (const QString& name : arg.section(u':', 0, 0).split(u'+'))
                held |= name == "Ctrl" ? Qt::ControlModifier
                    : name == "Alt"    ? Qt::AltModifier
                                       : Qt::MetaModifier;
            const QString text = arg.section(u':', 1);
            // Qt's codes for ASCII letters are those of the capitals: "e" becomes 0x45, Key_E. A
            // character such as "€" (U+20AC) has no such key, so it goes out as Key_unknown and
            // only the event's text says what was typed.
            const char16_t upper = text.at(0).toUpper().unicode();
            const Qt::Key key = upper < 0x80 ? Qt::Key(upper) : Qt::Key_unknown;
            // keyClick would work out the text from the key, which is impossible for Key_unknown,
            // so key and text are sent separately, both on the press and on the release.
            QTest::sendKeyEvent(QTest::Press, &pane, key, text, held);
            QTest::sendKeyEvent(QTest::Release, &pane, key, text, held);
        } else if (verb == "clip") {
            QGuiApplication::clipboard()->setText(arg);
        } else if (verb == "click") {
            QTest::mouseClick(vp, Qt::LeftButton, {}, PointAt(pane, arg.toLongLong()));
        } else if (verb == "shiftclick") {
            QTest::mouseClick(
                vp, Qt::LeftButton, Qt::ShiftModifier, PointAt(pane, arg.toLongLong()));
        } else if (verb == "dblclick") {
            const QPoint at = PointAt(pane, arg.toLongLong());
            QTest::mouseClick(vp, Qt::LeftButton, {}, at);
            QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
        } else if (verb == "tripleclick") {
            // The place is worked out once, before the first click: all the clicks hit the same
            // pixel, and PointAt moves no caret between them.
            const QPoint at = PointAt(pane, arg.toLongLong());
            QTest::mouseClick(vp, Qt::LeftButton, {}, at);
            QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
            QTest::mouseClick(vp, Qt::LeftButton, {}, at);
        } else if (verb == "drag") {
            // Both ends are found before the button goes down, because PointAt changes the
            // selection. The first number is where the drag starts, so "drag:3-1" leaves the
            // anchor at 3 and the caret at 1.
            const QPoint from = PointAt(pane, arg.section(u'-', 0, 0).toLongLong());
            const QPoint to = PointAt(pane, arg.section(u'-', 1, 1).toLongLong());
            QTest::mousePress(vp, Qt::LeftButton, {}, from);
            // A stop halfway makes the pane follow a moving mouse and not just a jump to the end.
            QTest::mouseMove(vp, (from + to) / 2);
            QTest::mouseMove(vp, to);
            QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
        } else if (verb == "dbldrag") {
            // A double click whose second press is held and dragged.
            const QPoint from = PointAt(pane, arg.section(u'-', 0, 0).toLongLong());
            const QPoint to = PointAt(pane, arg.section(u'-', 1, 1).toLongLong());
            QTest::mouseClick(vp, Qt::LeftButton, {}, from);
            // QTest's double click lets the button go at once, but here it must stay down while
            // the mouse moves, so the events are made by hand.
            const auto send = [vp](QEvent::Type type, QPoint at, Qt::MouseButton button,
                                  Qt::MouseButtons buttons) {
                QMouseEvent e(type, at, vp->mapToGlobal(at), button, buttons, {});
                QApplication::sendEvent(vp, &e);
            };
            send(QEvent::MouseButtonDblClick, from, Qt::LeftButton, Qt::LeftButton);
            // A move is caused by no button but reports the ones held: NoButton first, LeftButton
            // second. The release is the other way round, as the button is no longer down by then.
            send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        } else {
            // A misspelt verb stops the run; passed over, it would leave a row that tests less
            // than it says.
            qFatal("unknown step %s", qPrintable(step));
        }
    }
}

// The child's part of loadRunsOutOfMemory: under an address-space limit a
// little above what it uses, it loads the file and must keep its old text.
int LoadUnderLimit(int argc, char** argv)
{
    // The arguments are the program, the switch, the file and the room in bytes. The exit code
    // tells the parent what happened: 90 to 92 mean that the limit could not be set up, 1 to 5
    // that the pane did wrong, 0 that all held.
    if (argc != 4)
        return 90;
    QApplication app(argc, argv);
    InputPane pane;
    pane.show();
    // The application, the shown pane, its text and the spy are all in place before the size is
    // measured, so what they use is counted as taken and not as part of the room.
    Type(&pane, "kept");
    QSignalSpy changed(&pane, &InputPane::changed);
    long pages = 0;
    // The first number in statm is the size of the whole address space in pages, the same quantity
    // that RLIMIT_AS limits. The resident size would be smaller and give a limit already exceeded.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    if (pages == 0)
        return 91;
    // With 100000 pages of 4096 bytes and 16 MiB of room the limit is 409600000 + 16777216 =
    // 426377216 bytes.
    const rlim_t limit =
        rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(std::atoll(argv[3]));
    // The hard limit comes down along with the soft one, and an ordinary process cannot raise it
    // again. That is why a child process does this and not the test program itself.
    const rlimit rl {limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0)
        return 92;
    const QString path = QString::fromLocal8Bit(argv[2]);
    try {
        // Reading the file and taking it into the pane both run inside the try, so memory may run
        // out in either. A load that succeeds is a failure here: the limit was then too generous
        // to test anything.
        pane.LoadFromFile(disk::ReadText(path));
        std::fprintf(stderr, "the file was loaded under the limit\n");
        return 1;
    } catch (const FileError& e) {
        if (!e.message().contains(path)) {
            std::fprintf(stderr, "message without the file name: %s\n", qPrintable(e.message()));
            return 2;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory has to reach the caller as a FileError naming the file; a bare
        // bad_alloc counts as a failure.
        std::fprintf(stderr, "std::bad_alloc came out of LoadFromFile\n");
        return 3;
    }
    // A failed load must leave no trace: the same bytes, the same one line, and no changed signal
    // for the listeners.
    if (pane.bytes() != "kept" || pane.lines().count() != 1 || changed.count() != 0) {
        std::fprintf(stderr, "the old text did not survive: %s\n", pane.bytes().c_str());
        return 4;
    }
    // Three edits, each raising changed once, turn "kept" into "kept!\r\nx". They also show that
    // the caret stayed at the end of the old text, and the repaint that the pane can still draw,
    // all with the limit still in force.
    Type(&pane, "!");
    QTest::keyClick(&pane, Qt::Key_Return);
    Type(&pane, "x");
    pane.viewport()->repaint();
    if (pane.bytes() != "kept!\r\nx" || changed.count() != 3) {
        std::fprintf(stderr, "the pane no longer edits: %s\n", pane.bytes().c_str());
        return 5;
    }
    return 0;
}

}  // namespace

// QTest runs each private slot as a test, and one whose name ends in _data first fills the rows
// for its namesake. init() and cleanup() run around every row, so no row sees text, selection or
// undo steps left by another.
class InputPaneTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lineCount_data();
    void lineCount();
    void noBreakSpaceStaysA0();
    void typedTextBecomesCodePage_data();
    void typedTextBecomesCodePage();
    void shiftReturnBreaksTheLine_data();
    void shiftReturnBreaksTheLine();
    void pastedTextBecomesCodePage_data();
    void pastedTextBecomesCodePage();
    void largePasteIntoText_data();
    void largePasteIntoText();
    void inputMethodCommitBecomesCodePage();
    void inputMethodPreeditChangesNoText();
    void droppedTextGoesWhereItIsDropped();
    void copyGivesRealCharacters();
    void changedOncePerEdit_data();
    void changedOncePerEdit();
    void clearRaisesNoChange();
    void appendAddsALine_data();
    void appendAddsALine();
    void ctrlXNeitherCutsNorIsClaimed();
    void tabMovesFocus();
    void longLineReadWhole();
    void linesReplacedFollowsRandomEdits();
    void loadFromFile_data();
    void loadFromFile();
    void loadSameTextRaisesNothing();
    void loadShowsTheNewTextFromItsStart();
    void loadRunsOutOfMemory_data();
    void loadRunsOutOfMemory();
    void editing_data();
    void editing();
    void screenShowsTheSelectionAsItIs_data();
    void screenShowsTheSelectionAsItIs();
    void passThroughShortcutIsLeftToTheWindow();
    void contextMenuOffersWhatCanBeDone();
    void autoScrollGrowsWithTheDistance();
    void autoScrollAtEachEdge_data();
    void autoScrollAtEachEdge();
    void caretPastASideLeavesRoomBeyond_data();
    void caretPastASideLeavesRoomBeyond();
    void longLineEndIsReachedAndEdited();
    void lineWiderThanScrollBarRangeIsReached();
    void typingInTheWidestLineRepaintsOneBar();
    void caretBlinksOnlyWhileFocused();
    void loadRefusesUnreadable_data();
    void loadRefusesUnreadable();
    void longestLineStaysInReachThroughEdits();

private:
    // cleanup() resets only the window, so pane_ and other_ must not be used after it until the
    // next init() has run.
    std::unique_ptr<QWidget> window_;
    InputPane* pane_ = nullptr;
    QWidget* other_ = nullptr;
    // One folder serves the whole run. Names such as "long", "lines" and "wide" are used by more
    // than one test, so each test writes its file before loading it.
    QTemporaryDir dir_;
};

void InputPaneTest::init()
{
    pane_ = new InputPane;
    // When this check fails, QTest skips the test function for the row, so tests can take pane_
    // and other_ as ready.
    QVERIFY(ShowInPaneWindow(pane_, window_, other_));
}

// Runs also after a test that stopped halfway at a failed check. The clipboard belongs to the
// application and is not reset here, so a test that depends on its content sets or clears it
// first.
void InputPaneTest::cleanup()
{
    window_.reset();
}

// The count is the number of breaks, plus one if anything follows the last break. "abc\r\n\r\n"
// has two breaks and nothing after them, so 2; "a\nb\nc" has two breaks and a "c", so 3; an empty
// file has 0.
void InputPaneTest::lineCount_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("one line without break") << QByteArray("abc") << 1;
    QTest::newRow("one line with break") << QByteArray("abc\r\n") << 1;
    QTest::newRow("second empty line") << QByteArray("abc\r\n\r\n") << 2;
    QTest::newRow("only a break") << QByteArray("\r\n") << 1;
    QTest::newRow("three lines") << QByteArray("a\nb\nc") << 3;
}

void InputPaneTest::lineCount()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "f", file)));
    QCOMPARE(pane_->lines().count(), count);
}

// A no-break space looks like a plain one, and only the byte tells whether it was turned into 0x20
// on the way in.
void InputPaneTest::noBreakSpaceStaysA0()
{
    Type(pane_, QStringLiteral("a\u00A0b"));
    // The literal is in two parts because a hex escape takes every hex digit that follows: written
    // as one, "\xA0b" would be a single escape that swallows the b.
    QCOMPARE(pane_->lines().line(0),
        std::string("a\xA0"
                    "b"));
    QCOMPARE(BytesOf(*pane_),
        QByteArray("a\xA0"
                   "b"));
}

// The expected bytes are Windows-1251, in which "€" is 0x88 and "№" is 0xB9. A character the code
// page lacks becomes one '?' and the text around it stays, so "aéb" gives "a?b".
void InputPaneTest::typedTextBecomesCodePage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Latin") << QStringLiteral("Hi") << QByteArray("Hi");
    QTest::newRow("Cyrillic") << QStringLiteral("Привет") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2");
    QTest::newRow("outside the code page") << QStringLiteral("aéb") << QByteArray("a?b");
    QTest::newRow("euro and numero") << QStringLiteral("€№") << QByteArray("\x88\xb9");
    QTest::newRow("CJK") << QStringLiteral("中") << QByteArray("?");
}

void InputPaneTest::typedTextBecomesCodePage()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    Type(pane_, typed);
    QCOMPARE(BytesOf(*pane_), bytes);
    // What the user sees is what is converted: the pane holds the '?' itself.
    QCOMPARE(pane_->lineLength(0), std::int64_t(bytes.size()));
}

// Qt's own rich text editors put a line separator inside the paragraph for Shift+Return. Here it
// has to be an ordinary break, which counts as a line and comes out as CR LF.
void InputPaneTest::shiftReturnBreaksTheLine_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Shift+Return") << int(Qt::Key_Return);
    QTest::newRow("Shift+Enter") << int(Qt::Key_Enter);
}

void InputPaneTest::shiftReturnBreaksTheLine()
{
    QFETCH(int, key);
    Type(pane_, "a");
    QTest::keyClick(pane_, Qt::Key(key), Qt::ShiftModifier);
    Type(pane_, "b");
    QCOMPARE(LinesOf(*pane_), (std::vector<std::string> {"a", "b"}));
    QCOMPARE(BytesOf(*pane_), QByteArray("a\r\nb"));
}

// Whatever kind of break the clipboard holds, the pane keeps one ordinary break for it; CR LF
// together is one break and not two.
void InputPaneTest::pastedTextBecomesCodePage_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QByteArray("a\r\nb");
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << QByteArray("a\r\nb");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QByteArray("a\r\nb");
    // The last of the three characters takes two UTF-16 units, a surrogate pair, but must give one
    // '?', so the result has three and not four.
    QTest::newRow("outside the code page") << QStringLiteral("ü中\U0001F600") << QByteArray("???");
    // U+0001 is kept as byte 1, but U+2401, the picture of that control character, is an ordinary
    // character outside the code page and becomes '?'.
    QTest::newRow("control character kept as its byte")
        << QStringLiteral("a\x01") << QByteArray("a\x01");
    QTest::newRow("control picture is not its byte") << QStringLiteral("\u2401") << QByteArray("?");
    QTest::newRow("Cyrillic") << QStringLiteral("Ёё") << QByteArray("\xa8\xb8");
}

void InputPaneTest::pastedTextBecomesCodePage()
{
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, bytes);
    QGuiApplication::clipboard()->setText(clipboard);
    // The spy is made after the clipboard is set and counts up to the check, before the undo, so
    // the single signal it expects is that of the paste.
    QSignalSpy changed(pane_, &InputPane::changed);
    QTest::keyClick(pane_, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(BytesOf(*pane_), bytes);
    QCOMPARE(changed.count(), 1);
    // One undo takes the whole paste back: no second, sanitising edit.
    QTest::keyClick(pane_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(BytesOf(*pane_), QByteArray());
}

void InputPaneTest::largePasteIntoText_data()
{
    QTest::addColumn<double>("where");  // share of the text before the caret
    QTest::newRow("at the start") << 0.0;
    QTest::newRow("in the middle") << 0.5;
    QTest::newRow("at the end") << 1.0;
}

// A paste three times the size of the text already in the pane, then one
// of 1.75 times what the text has become: the store grows by more than its
// own step at once, and the text and its lines come out whole (a growth to
// the size of the paste alone is short, which the sanitizer run sees). One
// undo takes each paste back.
void InputPaneTest::largePasteIntoText()
{
    // The starting text is 108890 bytes, so the first paste is at least 326670 bytes long. The
    // second is measured against the text as it is after the first, and so is larger still.
    QFETCH(double, where);
    // The text in the pane's form (one byte a break) and as the file holds it.
    QByteArray text;
    // 100 KB: past the room a load leaves to type into.
    for (int i = 0; i < 5000; ++i)
        text += "line " + QByteArray::number(i) + " of the text\n";
    // Takes its argument by value, so `text` itself keeps one byte a break. Its indexes are then
    // the pane's positions, and CR LF appears only where bytes are loaded or compared.
    const auto crlf = [](QByteArray bytes) { return bytes.replace("\n", "\r\n"); };
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "small", crlf(text))));
    const QByteArray start = text;
    int lines = 5000;
    for (const double times : {3.0, 1.75}) {
        QByteArray paste;
        // Adds whole lines until the wanted size is reached, so a paste always ends with a break.
        // `lines` then stays equal to the number of breaks, even when the caret is in the middle
        // of a line: the rest of that line follows the last pasted break.
        while (paste.size() < qsizetype(double(text.size()) * times)) {
            paste += "pasted line " + QByteArray::number(lines) + "\n";
            ++lines;
        }
        QGuiApplication::clipboard()->setText(QString::fromLatin1(paste));
        // The share is cut to a whole position and may fall inside a line, which is meant: the
        // line is then split around the pasted text.
        const auto pos = qsizetype(double(text.size()) * where);
        pane_->setSelection(pos, pos);
        QTest::keyClick(pane_, Qt::Key_V, Qt::ControlModifier);
        text.insert(pos, paste);
        QCOMPARE(BytesOf(*pane_), crlf(text));
        QCOMPARE(pane_->lines().count(), lines);
    }
    // Two pastes were made, so two undos must reach the loaded text again.
    QTest::keyClick(pane_, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(pane_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(BytesOf(*pane_), crlf(start));
}

// An input method delivers its text in an event of its own and not as key presses, so this way in
// needs its own check that characters become bytes.
void InputPaneTest::inputMethodCommitBecomesCodePage()
{
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("éЖ"));
    QApplication::sendEvent(pane_, &commit);
    QCOMPARE(BytesOf(*pane_), QByteArray("?\xc6"));
}

// What the input method has not committed is shown but is not text; a
// commit that replaces characters before the caret replaces them.
void InputPaneTest::inputMethodPreeditChangesNoText()
{
    Type(pane_, "ab");
    QSignalSpy changed(pane_, &InputPane::changed);
    QInputMethodEvent preedit(QStringLiteral("ж"), {});
    QApplication::sendEvent(pane_, &preedit);
    // Drawing is what puts the uncommitted text on the screen; the checks after it make sure that
    // drawing did not turn it into text.
    pane_->viewport()->repaint();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(BytesOf(*pane_), QByteArray("ab"));
    QInputMethodEvent commit;
    // The replaced range starts one character before the caret and is one long, so in "ab|" the b
    // gives way to "Ж" and the caret ends at 2 again. Taking away and putting in must count as one
    // change, not two.
    commit.setCommitString(QStringLiteral("Ж"), -1, 1);
    QApplication::sendEvent(pane_, &commit);
    QCOMPARE(BytesOf(*pane_), QByteArray("a\xc6"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(pane_->caretPosition(), std::int64_t(2));
}

void InputPaneTest::droppedTextGoesWhereItIsDropped()
{
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "drop", "abcd")));
    QMimeData data;
    data.setText(QStringLiteral("Я\r\n"));
    // In the viewport's own coordinates, as a drag delivers them there.
    const QPoint at = PointAt(*pane_, 2);
    // The focus is moved away first; otherwise the check at the end would hold even if the drop
    // did nothing about it.
    other_->setFocus();
    QVERIFY(!pane_->hasFocus());
    // A drag asks on entering whether it is welcome, and a source drops only where the answer was
    // yes, so the enter event is sent and checked before the drop.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(pane_->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(pane_->viewport(), &drop);
    QCOMPARE(drop.dropAction(), Qt::CopyAction);  // never a move: the source keeps it
    // The text goes in before position 2 of "abcd" and ends with a break, so "cd" moves to a line
    // of its own.
    QCOMPARE(BytesOf(*pane_), QByteArray("ab\xdf\r\ncd"));
    // The keys go where the text went, as after a click there.
    QVERIFY(pane_->hasFocus());
}

// The copy holds characters and not the pane's bytes: 0xDF becomes "Я", the break a single "\n"
// rather than CR LF, and control bytes the characters with the same number. 0x98, which
// Windows-1251 leaves without a character, comes out as U+0098.
void InputPaneTest::copyGivesRealCharacters()
{
    pane_->LoadFromFile(
        disk::ReadText(WriteFile(dir_, "c", QByteArray("\x01\xdf\r\n\x98\xa0", 6))));
    pane_->selectAll();
    pane_->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(),
        QString(QChar(1)) + QStringLiteral("Я\n") + QChar(0x98) + QChar(0xA0));
}

void InputPaneTest::changedOncePerEdit_data()
{
    // The row's name is also the value that changedOncePerEdit() compares against, so a new row
    // needs a branch of its own there; with none the edit is not made and the count stays 0.
    QTest::addColumn<QString>("edit");
    for (const char* edit : {"type", "paste", "paste over selection", "cut", "delete", "backspace",
             "undo", "redo", "return", "delete selection"})
        QTest::newRow(edit) << QString::fromLatin1(edit);
}

void InputPaneTest::changedOncePerEdit()
{
    QFETCH(QString, edit);
    Type(pane_, "abc");
    QTest::keyClick(pane_, Qt::Key_Return);
    Type(pane_, "def");
    const QByteArray before = BytesOf(*pane_);
    // Redo needs an undone step. It is undone before the spies exist, so its own signals are not
    // counted.
    if (edit == "redo")
        pane_->undo();
    QSignalSpy changed(pane_, &InputPane::changed);
    QSignalSpy replaced(pane_, &InputPane::linesReplaced);
    if (edit == "type") {
        Type(pane_, "x");
    } else if (edit == "paste") {
        QGuiApplication::clipboard()->setText("1\n2\n3");
        QTest::keyClick(pane_, Qt::Key_V, Qt::ControlModifier);
    } else if (edit == "paste over selection") {
        QGuiApplication::clipboard()->setText("1\n2");
        pane_->selectAll();
        QTest::keyClick(pane_, Qt::Key_V, Qt::ControlModifier);
    } else if (edit == "cut") {
        pane_->selectAll();
        pane_->cut();
    } else if (edit == "delete") {
        // The caret stands at the end of the text, where Delete has nothing to remove. Home brings
        // it before "def", and moving the caret must raise neither signal.
        QTest::keyClick(pane_, Qt::Key_Home);
        QTest::keyClick(pane_, Qt::Key_Delete);
    } else if (edit == "backspace") {
        QTest::keyClick(pane_, Qt::Key_Backspace);
    } else if (edit == "undo") {
        QTest::keyClick(pane_, Qt::Key_Z, Qt::ControlModifier);
    } else if (edit == "redo") {
        pane_->redo();
    } else if (edit == "return") {
        QTest::keyClick(pane_, Qt::Key_Return);
    } else if (edit == "delete selection") {
        pane_->selectAll();
        QTest::keyClick(pane_, Qt::Key_Delete);
    }
    // However many lines an edit touches, listeners hear of it once on each signal. The paste over
    // a selection takes out two lines and puts in two, and still has to be one replacement.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(replaced.count(), 1);
    // Redo brings back exactly the text from before the undo; all other edits must leave a
    // different one.
    if (edit == "redo")
        QCOMPARE(BytesOf(*pane_), before);
    else
        QVERIFY(BytesOf(*pane_) != before);
}

// Clearing through lines() is an act of the program and stays silent, unlike lines().append(),
// which raises changed. The longest line must be forgotten as well, or maxLineLength() would still
// say 3.
void InputPaneTest::clearRaisesNoChange()
{
    Type(pane_, "abc");
    QSignalSpy changed(pane_, &InputPane::changed);
    pane_->lines().clear();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(pane_->lines().count(), 0);
    QCOMPARE(pane_->maxLineLength(), std::int64_t(0));
    // The pane goes on reporting edits after a clear.
    Type(pane_, "x");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(pane_->maxLineLength(), std::int64_t(1));
}

// The appended bytes make two lines. An empty pane has just those two. After "abc", which has no
// break, the line must be ended first, so that "x" does not join it, and the count is 3.
void InputPaneTest::appendAddsALine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    QTest::newRow("empty pane") << QString() << 2;
    QTest::newRow("after a line without break") << QStringLiteral("abc") << 3;
}

void InputPaneTest::appendAddsALine()
{
    QFETCH(QString, typed);
    QFETCH(int, count);
    Type(pane_, typed);
    QSignalSpy changed(pane_, &InputPane::changed);
    // The length is given because a zero byte would end the string after the x. The five bytes are
    // x, zero, CR, LF and y.
    pane_->lines().append(std::string("x\0\r\ny", 5));
    QCOMPARE(changed.count(), 1);
    // A break inside the line breaks it, as it would in a file; the zero
    // byte stays.
    QCOMPARE(pane_->lines().count(), count);
    QCOMPARE(pane_->lines().line(count - 2), std::string("x\0", 2));
    QCOMPARE(pane_->lines().line(count - 1), std::string("y"));
    // The appended line is also closed with a break, though the argument ends in "y"; that makes
    // the last seven bytes x, zero, CR, LF, y, CR, LF.
    QVERIFY(BytesOf(*pane_).endsWith(QByteArray("x\0\r\ny\r\n", 7)));
}

void InputPaneTest::ctrlXNeitherCutsNorIsClaimed()
{
    QAction exit(window_.get());
    exit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    window_->addAction(&exit);
    QSignalSpy exitRan(&exit, &QAction::triggered);
    Type(pane_, "abc");
    pane_->selectAll();
    QSignalSpy changed(pane_, &InputPane::changed);
    // Before a key press reaches a window's shortcut, Qt asks the focused widget whether it wants
    // the key for itself. The action runs only if the pane declines, so one trigger shows that
    // Ctrl+X is not claimed.
    QTest::keyClick(pane_, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(exitRan.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(BytesOf(*pane_), QByteArray("abc"));
    // Nor with the shortcut gone: the key itself never cuts.
    window_->removeAction(&exit);
    QTest::keyClick(pane_, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(BytesOf(*pane_), QByteArray("abc"));
    QCOMPARE(changed.count(), 0);
}

// Tab goes to the next widget and must not be typed as a character; the text stays "a".
void InputPaneTest::tabMovesFocus()
{
    Type(pane_, "a");
    QTest::keyClick(pane_, Qt::Key_Tab);
    QCOMPARE(BytesOf(*pane_), QByteArray("a"));
    QVERIFY(other_->hasFocus());
}

void InputPaneTest::longLineReadWhole()
{
    QByteArray line(100000, 'x');
    // The last byte differs from the rest, so a line cut short or read from the wrong place is
    // noticed even if its length is right.
    line[99999] = 'y';
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "long", line + "\r\nz")));
    QCOMPARE(pane_->lines().line(0).size(), std::size_t(100000));
    QCOMPARE(pane_->lines().line(0).back(), 'y');
    QCOMPARE(pane_->maxLineLength(), std::int64_t(100000));
}

// Random edits of every kind; what a follower of linesReplaced keeps must
// stay the pane's text, and the longest line its longest line.
void InputPaneTest::linesReplacedFollowsRandomEdits()
{
    Mirror mirror(pane_);
    // A fixed seed makes every run take the same steps, so a failure can be repeated.
    QRandomGenerator random(12345);
    const QString pieces[] = {"a", "bc", "\n", "x\ny", "\n\n", "long line of text", "\nz\n"};
    for (int step = 0; step < 600; ++step) {
        const QByteArray text = BytesOf(*pane_);
        // BytesOf gives two bytes for a break, so one is taken off for each: "a\r\nb" has 4 bytes
        // but 3 positions, and the caret can be at 0 to 3. bounded() leaves out its upper end,
        // hence the length + 1 below.
        const int length = int(text.size() - text.count("\r\n"));  // a break is one position
        // Of the ten kinds, 0 to 4 paste, 5 to 7 delete, 8 undoes and 9 redoes. While the text is
        // empty, 5 to 7 fall through to redo. Undo and redo may also find nothing to do.
        const int kind = random.bounded(10);
        if (kind < 5) {
            const int at = random.bounded(length + 1);
            pane_->setSelection(at, at);
            QGuiApplication::clipboard()->setText(pieces[random.bounded(int(std::size(pieces)))]);
            pane_->paste();
        } else if (kind < 8 && length > 0) {
            // The selection is at most 11 positions long and is cut at the end of the text. It may
            // be empty, so deleting nothing is tried too.
            const int a = random.bounded(length + 1);
            const int b = std::min(length, a + random.bounded(12));
            pane_->setSelection(a, b);
            pane_->deleteSelection();
        } else if (kind == 8) {
            pane_->undo();
        } else {
            pane_->redo();
        }
        // Checked after every step, so a failure points at the edit that caused it and not at the
        // end of 600.
        const std::vector<std::string> actual = mirror.allBlocks();
        QCOMPARE(mirror.blocks(), actual);
        std::size_t longest = 0;
        for (const std::string& b : actual)
            longest = std::max(longest, b.size());
        QCOMPARE(pane_->maxLineLength(), std::int64_t(longest));
    }
}

// The pane knows one kind of break: CR LF, a lone CR and a lone LF are read alike and all come out
// as CR LF. Only that order makes a pair, so LF CR is two breaks with an empty line between.
void InputPaneTest::loadFromFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("bytes");
    using L = QList<QByteArray>;
    QTest::newRow("every break kind")
        << QByteArray("a\r\nb\rc\nd") << L {"a", "b", "c", "d"} << QByteArray("a\r\nb\r\nc\r\nd");
    QTest::newRow("LF CR is two breaks")
        << QByteArray("a\n\rb") << L {"a", "", "b"} << QByteArray("a\r\n\r\nb");
    QTest::newRow("final break kept") << QByteArray("a\n") << L {"a"} << QByteArray("a\r\n");
    // The lengths are given because the data holds zero bytes, at which a plain C string would
    // end.
    QTest::newRow("zero bytes do not cut")
        << QByteArray("a\0b\r\n\0\0", 7) << L {QByteArray("a\0b", 3), QByteArray("\0\0", 2)}
        << QByteArray("a\0b\r\n\0\0", 7);
    // Collects the 254 byte values other than CR and LF. They make a single line that must come
    // out byte for byte, so no other value may act as a break or be converted.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            all.append(char(b));
    QTest::newRow("every other byte") << all << L {all} << all;
}

void InputPaneTest::loadFromFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, bytes);
    QSignalSpy changed(pane_, &InputPane::changed);
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "load", file)));
    // Every row loads a text into an empty pane, so the text changes and the load raises changed
    // once, however many lines it brings.
    QCOMPARE(changed.count(), 1);
    QList<QByteArray> actual;
    for (const std::string& l : LinesOf(*pane_))
        actual << QByteArray::fromStdString(l);
    QCOMPARE(actual, lines);
    QCOMPARE(BytesOf(*pane_), bytes);
}

// A load compares the new text with the old and stays silent if they are equal. What counts is the
// text with its breaks made alike, not the file's bytes; one spy counts through all three loads.
void InputPaneTest::loadSameTextRaisesNothing()
{
    const QString path = WriteFile(dir_, "same", "one\r\ntwo\r\n");
    Type(pane_, "one");
    QTest::keyClick(pane_, Qt::Key_Return);
    Type(pane_, "two");
    QTest::keyClick(pane_, Qt::Key_Return);
    QSignalSpy changed(pane_, &InputPane::changed);
    pane_->LoadFromFile(disk::ReadText(path));
    QCOMPARE(changed.count(), 0);
    // The same lines with other breaks are the same text.
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "same-lf", "one\ntwo\n")));
    QCOMPARE(changed.count(), 0);
    // Without the final break it is another text.
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "other", "one\ntwo")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(pane_->lines().count(), 2);
}

// A file loaded over a text scrolled to its end shows from its first line,
// where the caret is.
void InputPaneTest::loadShowsTheNewTextFromItsStart()
{
    QByteArray first, second;
    for (int i = 0; i < 1000; ++i) {
        first += "first " + QByteArray::number(i) + "\n";
        second += "second " + QByteArray::number(i) + "\n";
    }
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "first", first)));
    // The first text has to be scrolled away from its start; otherwise the second would show from
    // its top without the load doing anything.
    QTest::keyClick(pane_, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(pane_->verticalScrollBar()->value() > 0);
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "second", second)));
    QCOMPARE(pane_->caretPosition(), std::int64_t(0));
    QCOMPARE(pane_->verticalScrollBar()->value(), 0);
    const QRect caret = pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The caret's rectangle and the viewport's geometry are both in the pane's coordinates, so
    // they can be compared without mapping.
    QVERIFY2(pane_->viewport()->geometry().contains(caret.center()), "the caret is out of sight");
}

// The two rows run out at different points. 64 MiB of "x" do not fit into 16 MiB of room at all.
// 32 MiB of "\n" fit into 100 MiB, but they are 33554432 lines, for which even four bytes a line
// would take 128 MiB more.
void InputPaneTest::loadRunsOutOfMemory_data()
{
    QTest::addColumn<QByteArray>("fill");
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<int>("room");  // MiB the child may take beyond what it has
    QTest::newRow("reading runs out") << QByteArray("x") << 64 << 16;
    QTest::newRow("the line index runs out") << QByteArray("\n") << 32 << 100;
}

// Run in a child process under RLIMIT_AS: the load fails with a message that
// names the file, and the text that was there survives and still edits.
void InputPaneTest::loadRunsOutOfMemory()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizer's allocator does not report running out as std::bad_alloc");
#endif
    QFETCH(QByteArray, fill);
    QFETCH(int, megabytes);
    QFETCH(int, room);
    const QString path = dir_.filePath("big");
    {
        // Written one MiB at a time, so the test program does not hold the whole file. The block
        // closes it, and so completes it, before the child is started.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray mega = fill.repeated(1 << 20);
        for (int i = 0; i < megabytes; ++i)
            QVERIFY(f.write(mega) == mega.size());
    }
    // The arrays are made before the fork and live until after it: the child's argument list
    // points into them, and between fork and execv the child does nothing but fill that list.
    const QByteArray exe = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray file = QFile::encodeName(path);
    // From MiB to bytes: 16 becomes "16777216", which the child reads back as a number.
    const QByteArray limit = QByteArray::number(qint64(room) << 20);
    // After the fork both processes hold whatever output is still buffered, so it is written out
    // while there is only one.
    std::fflush(nullptr);
    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        // The order is the one LoadUnderLimit reads: the file third, the room fourth. execv needs
        // the closing null pointer to find the end of the list.
        char* args[] = {const_cast<char*>(exe.constData()), const_cast<char*>("--load-under-limit"),
            const_cast<char*>(file.constData()), const_cast<char*>(limit.constData()), nullptr};
        execv(args[0], args);
        // Reached only when the program could not be started. _exit skips the exit handlers, which
        // here would be copies of the test program's own, and 99 is a code LoadUnderLimit does not
        // use.
        _exit(99);
    }
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit status, so how it ended is checked before the status
    // is read.
    QVERIFY2(WIFEXITED(status), "the child died");
    QCOMPARE(WEXITSTATUS(status), 0);
}

void InputPaneTest::editing_data()
{
    QTest::addColumn<QByteArray>("start");  // "|" the caret, "^" the other end
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("clipboard");  // checked when not empty

    // Lines in start and expected are parted by "\n"; without a "^" there is no selection. The
    // expected text is marked too, so each row checks where the caret and the other end are left
    // and not only the text.
    auto row = [](const char* name, const char* start, const char* actions, const char* expected,
                   const char* clipboard = "") {
        QTest::newRow(name) << QByteArray(start) << QString::fromUtf8(actions)
                            << QByteArray(expected) << QString::fromUtf8(clipboard);
    };
    row("type", "ab|c", "type:x", "abx|c");
    row("type over a selection", "a^bc|d", "type:x", "ax|d");
    row("Backspace", "ab|c", "key:Backspace", "a|c");
    row("Backspace at the start", "|ab", "key:Backspace", "|ab");
    row("Backspace joins lines", "a\n|b", "key:Backspace", "a|b");
    row("Backspace removes a selection", "a^bc|d", "key:Backspace", "a|d");
    // Ctrl+Backspace stops at the start of the word and leaves the space before it, while
    // Ctrl+Delete goes to the start of the next word and so takes the space after it.
    row("Ctrl+Backspace removes a word", "one two|", "key:Ctrl+Backspace", "one |");
    row("Ctrl+Backspace at a line start joins lines", "one\n|two", "key:Ctrl+Backspace", "one|two");
    row("Delete", "a|bc", "key:Delete", "a|c");
    row("Delete joins lines", "a|\nb", "key:Delete", "a|b");
    row("Delete at the end", "ab|", "key:Delete", "ab|");
    row("Ctrl+Delete removes a word", "|one two", "key:Ctrl+Delete", "|two");
    row("Return breaks the line", "ab|cd", "key:Return", "ab\n|cd");
    row("Enter breaks the line", "ab|cd", "key:Enter", "ab\n|cd");
    row("Return over a selection", "a^bc|d", "key:Return", "a\n|d");
    row("Left", "ab|c", "key:Left", "a|bc");
    row("Left goes to the line before", "a\n|b", "key:Left", "a|\nb");
    row("Left collapses a selection to its start", "a^bc|d", "key:Left", "a|bcd");
    row("Right", "a|bc", "key:Right", "ab|c");
    row("Right at the end", "ab|", "key:Right", "ab|");
    row("Right goes to the next line", "a|\nb", "key:Right", "a\n|b");
    row("Up keeps the column", "abc\nab|c", "key:Up", "ab|c\nabc");
    row("Down keeps the column", "ab|c\nabc", "key:Down", "abc\nab|c");
    row("Down to a shorter line", "abc|\na", "key:Down", "abc\na|");
    // The first Down lands at the end of "a", in column 1, but column 3 is remembered, so the
    // second Down goes to "abc|d".
    row("Down and Down again keep the column", "abc|\na\nabcd", "key:Down;key:Down",
        "abc\na\nabc|d");
    row("Up on the first line", "a|b\nc", "key:Up", "a|b\nc");
    row("Home", "ab\ncd|e", "key:Home", "ab\n|cde");
    row("End", "ab\nc|de\nf", "key:End", "ab\ncde|\nf");
    row("Ctrl+Home", "ab\ncd|e", "key:Ctrl+Home", "|ab\ncde");
    row("Ctrl+End", "a|b\ncde", "key:Ctrl+End", "ab\ncde|");
    // With no full page to move by, PageDown goes to the last line and PageUp to the first,
    // keeping the column.
    row("PageDown on a short text", "|ab\ncd", "key:PgDown", "ab\n|cd");
    row("PageUp on a short text", "ab\ncd|", "key:PgUp", "ab|\ncd");
    row("Ctrl+Left by words", "one two| three", "key:Ctrl+Left", "one |two three");
    row("Ctrl+Left over spaces", "one two  |three", "key:Ctrl+Left", "one |two  three");
    row("Ctrl+Left from a line start", "one\n|two", "key:Ctrl+Left", "one|\ntwo");
    row("Ctrl+Right by words", "one |two three", "key:Ctrl+Right", "one two |three");
    row("Ctrl+Right from a line end", "one|\ntwo", "key:Ctrl+Right", "one\n|two");
    row("Shift+Right selects", "|abc", "key:Shift+Right;key:Shift+Right", "^ab|c");
    row("Shift+Left selects", "abc|", "key:Shift+Left", "ab|c^");
    row("Shift+End selects to the line end", "a|bc\nd", "key:Shift+End", "a^bc|\nd");
    row("Shift+Home selects to the line start", "a\nbc|d", "key:Shift+Home", "a\n|bc^d");
    row("Shift+Down selects a line", "|ab\ncd", "key:Shift+Down", "^ab\n|cd");
    row("Shift+Ctrl+End selects to the end", "a|b\ncd", "key:Shift+Ctrl+End", "a^b\ncd|");
    row("Shift+Ctrl+Right selects a word", "|one two", "key:Shift+Ctrl+Right", "^one |two");
    row("Ctrl+A", "ab|\ncd", "key:Ctrl+A", "^ab\ncd|");
    row("Ctrl+C copies", "a^b\nc|d", "key:Ctrl+C", "a^b\nc|d", "b\nc");
    row("Ctrl+Insert copies", "a^bc|d", "key:Ctrl+Ins", "a^bc|d", "bc");
    row("Shift+Delete cuts", "a^bc|d", "key:Shift+Del", "a|d", "bc");
    row("Ctrl+V pastes", "a|d", "clip:bc;key:Ctrl+V", "abc|d");
    row("Shift+Insert pastes", "a|d", "clip:b\r\nc;key:Shift+Ins", "ab\nc|d");
    row("paste over a selection", "a^xx|d", "clip:bc;key:Ctrl+V", "abc|d");
    // Typing is undone word by word. After "one two" the last step is "two", so the space stays
    // with the first word's step.
    row("Ctrl+Z takes back the last word typed", "|", "type:one two;key:Ctrl+Z", "one |");
    row("Ctrl+Z twice takes back both words", "|", "type:one two;key:Ctrl+Z;key:Ctrl+Z", "|");
    row("Ctrl+Z brings back a deleted selection", "a^bc|d", "key:Delete;key:Ctrl+Z", "a^bc|d");
    // Left and Right bring the caret back to where it was, yet the move still ends the typing
    // step, so only "cd" is taken back.
    row("Ctrl+Z after a move starts a new step", "|",
        "type:ab;key:Left;key:Right;type:cd;key:Ctrl+Z", "ab|");
    row("Return ends the word's step", "|", "type:ab;key:Return;type:cd;key:Ctrl+Z", "ab\n|");
    row("Return and the next word are two more steps", "|",
        "type:ab;key:Return;type:cd;key:Ctrl+Z;key:Ctrl+Z", "|");
    row("a run of Backspace is one step", "abcd|",
        "key:Backspace;key:Backspace;key:Backspace;key:Ctrl+Z", "abcd|");
    row("a run of Delete is one step", "|abcd", "key:Delete;key:Delete;key:Delete;key:Ctrl+Z",
        "|abcd");
    row("a run of Backspace over a line break", "ab\n|cd", "key:Backspace;key:Backspace;key:Ctrl+Z",
        "ab\n|cd");
    row("Backspace after a move starts a new step", "abcd|",
        "key:Backspace;key:Left;key:Backspace;key:Ctrl+Z", "ab|c");
    // From "ab|cd" Backspace gives "a|cd" and Delete "a|d". They remove in different directions
    // and are not joined, so one undo brings back only the c.
    row("Delete after Backspace is a step of its own", "ab|cd",
        "key:Backspace;key:Delete;key:Ctrl+Z", "a|cd");
    row("Backspace after typing is a step of its own", "|", "type:abc;key:Backspace;key:Ctrl+Z",
        "abc|");
    row("typing after Backspace is a step of its own", "abc|",
        "key:Backspace;key:Backspace;type:xy;key:Ctrl+Z", "a|");
    row("Ctrl+Z twice after Backspace and typing", "abc|",
        "key:Backspace;type:x;key:Ctrl+Z;key:Ctrl+Z", "abc|");
    row("redo of a run of Backspace takes it all again", "abc|",
        "key:Backspace;key:Backspace;key:Ctrl+Z;key:Ctrl+Y", "a|");
    row("Ctrl+Y redoes", "ab|", "key:Backspace;key:Ctrl+Z;key:Ctrl+Y", "a|");
    row("Ctrl+Shift+Z redoes", "ab|", "key:Backspace;key:Ctrl+Z;key:Ctrl+Shift+Z", "a|");
    // Typing after an undo drops the undone Backspace, so Ctrl+Y has nothing to redo and the x
    // stays.
    row("an edit ends what can be redone", "ab|", "key:Backspace;key:Ctrl+Z;type:x;key:Ctrl+Y",
        "abx|");
    row("click places the caret", "|abc\ndef", "click:5", "abc\nd|ef");
    row("click past the line end", "|abc\nd", "click:3", "abc|\nd");
    row("Shift+click selects", "a|bcd", "shiftclick:3", "a^bc|d");
    row("drag selects", "|abcd", "drag:1-3", "a^bc|d");
    // Places count a break as one: in "ab\ncd" place 3 is before the c. The drag runs back to 1,
    // so the caret comes before the anchor.
    row("drag across lines", "|ab\ncd", "drag:3-1", "a|b\n^cd");
    row("double click selects a word", "|one two three", "dblclick:5", "one ^two| three");
    row("double click at a word's start", "|one two three", "dblclick:4", "one ^two| three");
    row("double click at a line's end", "|one two\nx", "dblclick:7", "one ^two|\nx");
    // Place 10 is inside "three", which is selected first as a whole. Dragging back to place 1
    // takes in all of "one", and the anchor moves to the far end of "three" so that the first word
    // stays selected.
    row("double click and drag back grows by words", "|one two three", "dbldrag:10-1",
        "|one two three^");
    row("double click and drag on grows by words", "|one two three", "dbldrag:5-10",
        "one ^two three|");
    // Ctrl and Alt held together stand for AltGr, with which some keyboards type characters, so
    // the text counts. With only one of them held it is a command and types nothing.
    row("Ctrl+Alt types a character, as AltGr does", "a|b", "typewith:Ctrl+Alt:€", "a\x88|b");
    row("Ctrl with a character types nothing", "a|b", "typewith:Ctrl:e", "a|b");
    row("Alt with a character types nothing", "a|b", "typewith:Alt:e", "a|b");
    row("triple click selects a line", "|ab\ncd\nef", "tripleclick:4", "ab\n^cd\n|ef");
    // A click soon after a double click but far from it is a click of its own.
    row("a click away from a double click places the caret", "|one two\nthree four",
        "dblclick:1;click:12", "one two\nthre|e four");
    // Words longer than what one look at the line reads.
    const QByteArray word(600, 'w');
    // The word takes places 2 to 602, so from place 5 its start is near and its end is far; the
    // next row has it the other way round.
    QTest::newRow("double click near the start of a long word")
        << "|x " + word + " y" << QStringLiteral("dblclick:5") << "x ^" + word + "| y" << QString();
    // End comes first to scroll the line's end into view: a click can only hit place 600 while it
    // is on the screen.
    QTest::newRow("double click near the end of a long word")
        << "|x " + word + " y" << QStringLiteral("key:End;dblclick:600") << "x ^" + word + "| y"
        << QString();
}

void InputPaneTest::editing()
{
    QFETCH(QByteArray, start);
    QFETCH(QString, actions);
    QFETCH(QByteArray, expected);
    QFETCH(QString, clipboard);
    // Without this a row that should copy could pass on text an earlier row left behind.
    QGuiApplication::clipboard()->clear();
    SetMarked(*pane_, start);
    // Makes sure the row starts from the state it describes, so that a fault in setting it up is
    // not blamed on the actions.
    QCOMPARE(Marked(*pane_), start);
    Act(*pane_, actions);
    QCOMPARE(Marked(*pane_), expected);
    if (!clipboard.isEmpty())
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // The lines are the text's, whatever was done.
    QByteArray joined;
    // Each line gets a break here, but the text may lack its last one, so it is added below before
    // the two are compared. For "a\r\nb" both sides become "a\r\nb\r\n"; an empty text has no
    // lines and gets none.
    for (const std::string& line : LinesOf(*pane_))
        joined += QByteArray::fromStdString(line) + "\r\n";
    QByteArray text = BytesOf(*pane_);
    if (!text.isEmpty() && !text.endsWith("\r\n"))
        text += "\r\n";
    QCOMPARE(joined, text);
}

// In each row part or all of the highlight must change without the text changing, so no edit
// brings a repaint that would hide a part left undrawn.
void InputPaneTest::screenShowsTheSelectionAsItIs_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("actions");
    QTest::newRow("Shift+Right selects") << QByteArray("a|bcd") << "key:Shift+Right";
    QTest::newRow("Left drops a selection") << QByteArray("a^bc|d") << "key:Left";
    QTest::newRow("Right drops a selection") << QByteArray("a|bc^d") << "key:Right";
    QTest::newRow("Shift+Left undoes Shift+Right")
        << QByteArray("ab|cd") << "key:Shift+Right;key:Shift+Left";
    QTest::newRow("a click beside a selection") << QByteArray("a^bc|d") << "click:4";
    QTest::newRow("Down drops a selection") << QByteArray("a^bc|d\nefgh") << "key:Down";
}

// What the screen shows of the selection is what a repaint draws: an edge
// of the selection that moves, or a selection that goes, leaves no
// highlight behind.
void InputPaneTest::screenShowsTheSelectionAsItIs()
{
    QFETCH(QByteArray, start);
    QFETCH(QString, actions);
    QWidget* view = pane_->viewport();
    const QColor highlight = pane_->palette().color(QPalette::Highlight);
    // Counts only pixels of exactly the highlight colour. Letters and their smoothed edges are
    // left out on both sides alike, so the two counts can be compared.
    const auto highlighted = [&](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == highlight;
        return count;
    };
    // The window's own pixels, as last painted, and a repaint of them now.
    const auto onScreen = [&] {
        QWidget* window = view->window();
        const QPoint at = view->mapTo(window, QPoint(0, 0));
        return highlighted(
            view->screen()
                ->grabWindow(window->winId(), at.x(), at.y(), view->width(), view->height())
                .toImage());
    };
    const auto repainted = [&] { return highlighted(view->grab().toImage()); };
    SetMarked(*pane_, start);
    // Compared once before the actions, so that the starting selection is known to be on the
    // screen and anything left over comes from the actions. The window is painted later from the
    // event loop, hence the waiting form.
    QTRY_COMPARE(onScreen(), repainted());
    Act(*pane_, actions);
    QTRY_COMPARE(onScreen(), repainted());
}

// The window names its Exit shortcut; the pane lets it run even on a key the
// pane would otherwise take for itself.
void InputPaneTest::passThroughShortcutIsLeftToTheWindow()
{
    QAction action(window_.get());
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    window_->addAction(&action);
    QSignalSpy ran(&action, &QAction::triggered);
    Type(pane_, "abc");
    QTest::keyClick(pane_, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ran.count(), 0);  // the pane claims its Select All
    QVERIFY(pane_->hasSelection());
    // The selection from the first Ctrl+A is dropped, so that the last check can tell that the
    // second one selected nothing.
    pane_->setSelection(3, 3);
    pane_->setPassThroughShortcut(action.shortcut());
    QTest::keyClick(pane_, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ran.count(), 1);
    QVERIFY(!pane_->hasSelection());
    QCOMPARE(BytesOf(*pane_), QByteArray("abc"));
}

void InputPaneTest::contextMenuOffersWhatCanBeDone()
{
    // The items' states; `choose` is triggered as the menu shows.
    auto menuStates = [&](const QString& choose = QString()) {
        QMap<QString, bool> states;
        // The timer is set before the event is sent, because a menu that runs its own event loop
        // keeps sendEvent from returning until it is closed. The timer then fires inside that
        // loop, reads the items and closes the menu.
        QTimer::singleShot(0, pane_, [&] {
            QMenu* menu = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                    menu = m;
            if (!menu)
                return;
            // All states are read before an item is triggered, since the action may change what
            // can be done.
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    states[a->text()] = a->isEnabled();
            for (QAction* a : menu->actions())
                if (!choose.isEmpty() && a->text() == choose)
                    a->trigger();
            menu->close();
        });
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, QPoint(5, 5), pane_->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(pane_->viewport(), &event);
        // Lets the timer fire even if the menu opened without blocking. It must run before the
        // return: the timer's function works on this call's own `states` and `choose`.
        QTest::qWait(20);
        return states;
    };
    // Each item shows its keys after a tab, as Qt's own text fields do; Ctrl+X
    // quits, so cutting shows Shift+Del.
    QGuiApplication::clipboard()->clear();
    using M = QMap<QString, bool>;
    // Comparing whole maps also catches an item too many or too few. With no text, no selection,
    // no history and an empty clipboard, nothing can be done.
    QCOMPARE(menuStates(),
        (M {{"Отменить\tCtrl+Z", false}, {"Повторить\tCtrl+Y", false},
            {"Вырезать\tShift+Del", false}, {"Копировать\tCtrl+C", false},
            {"Вставить\tCtrl+V", false}, {"Удалить\tDel", false},
            {"Выделить всё\tCtrl+A", false}}));
    Type(pane_, "abc");
    pane_->setSelection(0, 2);
    QGuiApplication::clipboard()->setText("x");
    QCOMPARE(menuStates(),
        (M {{"Отменить\tCtrl+Z", true}, {"Повторить\tCtrl+Y", false}, {"Вырезать\tShift+Del", true},
            {"Копировать\tCtrl+C", true}, {"Вставить\tCtrl+V", true}, {"Удалить\tDel", true},
            {"Выделить всё\tCtrl+A", true}}));
    // Nothing to paste: an empty text, or no text at all.
    QGuiApplication::clipboard()->setText(QString());
    // The default of true makes a missing item fail the check and not pass as disabled.
    QCOMPARE(menuStates().value("Вставить\tCtrl+V", true), false);
    auto* image = new QMimeData;
    // An image without text: the clipboard is not empty, yet it holds nothing the pane can paste.
    // The clipboard takes over the data object, so it is not deleted here.
    image->setData("image/png", QByteArray("\x89PNG", 4));
    QGuiApplication::clipboard()->setMimeData(image);
    QCOMPARE(menuStates().value("Вставить\tCtrl+V", true), false);
    // Delete takes the selection away and leaves the clipboard alone.
    QGuiApplication::clipboard()->setText("kept");
    pane_->setSelection(0, 2);
    menuStates("Удалить\tDel");
    QCOMPARE(BytesOf(*pane_), QByteArray("c"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// PageDown brings the line cut off at the bottom to the top, with the caret,
// as QPlainTextEdit does; PageUp goes back.
// Dragging past the bottom edge scrolls the faster the farther the mouse is.
void InputPaneTest::autoScrollGrowsWithTheDistance()
{
    QByteArray text;
    for (int i = 0; i < 5000; ++i)
        text += "line\n";
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "lines", text)));
    QWidget* vp = pane_->viewport();
    const auto scrolledIn = [&](int below) {
        pane_->verticalScrollBar()->setValue(0);
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(vp, QPoint(10, vp->height() + below));
        QTest::qWait(400);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(10, vp->height() + below));
        return pane_->verticalScrollBar()->value();
    };
    const int near = scrolledIn(2);
    const int far = scrolledIn(60);
    // Checked first because the comparison below means little when `near` is 0. If it is 2, `far`
    // must be at least 9.
    QVERIFY2(near > 0, "no scrolling past the edge");
    QVERIFY2(
        far > 4 * near, qPrintable(QStringLiteral("%1 lines near, %2 far").arg(near).arg(far)));
    // Once the mouse is back inside, the scrolling stops.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(vp, QPoint(10, vp->height() + 60));
    QTest::mouseMove(vp, QPoint(10, 20));
    // Read after the mouse is back inside, so lines scrolled while it was outside do not count;
    // from here on nothing may move.
    const int stopped = pane_->verticalScrollBar()->value();
    QTest::qWait(200);
    QCOMPARE(pane_->verticalScrollBar()->value(), stopped);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(10, 20));
}

void InputPaneTest::autoScrollAtEachEdge_data()
{
    QTest::addColumn<QString>("edge");
    QTest::newRow("above the top") << "top";
    QTest::newRow("below the bottom") << "bottom";
    QTest::newRow("left of the left side") << "left";
    QTest::newRow("right of the right side") << "right";
}

// A selection held a pixel past any edge scrolls on that way while the mouse
// rests there, not past the bottom alone.
void InputPaneTest::autoScrollAtEachEdge()
{
    QFETCH(QString, edge);
    QByteArray text;
    // Long enough and wide enough for both bars to have a range. Both are then set away from their
    // ends, so that there is room to scroll in each direction.
    for (int i = 0; i < 3000; ++i)
        text += QByteArray(400, 'a') + '\n';
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "lines", text)));
    QWidget* vp = pane_->viewport();
    QScrollBar* v = pane_->verticalScrollBar();
    QScrollBar* h = pane_->horizontalScrollBar();
    v->setValue(1000);
    h->setValue(h->maximum() / 2);
    const QPoint middle(vp->width() / 2, vp->height() / 2);
    // The viewport's pixels run from 0 to height() - 1 and width() - 1, so -1, height() and
    // width() are each the first pixel outside.
    const QPoint held = edge == "top" ? QPoint(middle.x(), -1)
        : edge == "bottom"            ? QPoint(middle.x(), vp->height())
        : edge == "left"              ? QPoint(-1, middle.y())
                                      : QPoint(vp->width(), middle.y());
    QTest::mousePress(vp, Qt::LeftButton, {}, middle);
    QTest::mouseMove(vp, held);
    // The move itself may already scroll. Only what happens from here on, while the mouse rests,
    // is counted.
    const int vAtMove = v->value(), hAtMove = h->value();
    QTest::qWait(600);
    const int vMoved = v->value() - vAtMove, hMoved = h->value() - hAtMove;
    QTest::mouseRelease(vp, Qt::LeftButton, {}, held);
    const QString seen =
        QStringLiteral("after the move: %1 lines down, %2 steps right").arg(vMoved).arg(hMoved);
    // The mouse is past one side only, so the other direction must stay still.
    if (edge == "top")
        QVERIFY2(vMoved < 0 && hMoved == 0, qPrintable(seen));
    else if (edge == "bottom")
        QVERIFY2(vMoved > 0 && hMoved == 0, qPrintable(seen));
    else if (edge == "left")
        QVERIFY2(hMoved < 0 && vMoved == 0, qPrintable(seen));
    else
        QVERIFY2(hMoved > 0 && vMoved == 0, qPrintable(seen));
}

void InputPaneTest::caretPastASideLeavesRoomBeyond_data()
{
    QTest::addColumn<bool>("rightwards");
    QTest::newRow("past the right side") << true;
    QTest::newRow("past the left side") << false;
}

// A caret that steps past a side of the view scrolls it far enough that
// more of the line than the next character shows beyond the caret.
void InputPaneTest::caretPastASideLeavesRoomBeyond()
{
    QFETCH(bool, rightwards);
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "line", QByteArray(2000, 'a'))));
    QWidget* vp = pane_->viewport();
    QScrollBar* h = pane_->horizontalScrollBar();
    pane_->setFocus();
    // The caret starts at the end of the line it will walk away from, so the walk crosses the view
    // before it reaches the side.
    QTest::keyClick(pane_, rightwards ? Qt::Key_Home : Qt::Key_End);
    const int before = h->value();
    const Qt::Key key = rightwards ? Qt::Key_Right : Qt::Key_Left;
    // Goes on until the view first scrolls. The line has 2000 characters, so after as many presses
    // there is nowhere left to go, and a view that never scrolls fails the next check and does not
    // loop for ever.
    for (int i = 0; i < 2000 && h->value() == before; ++i)
        QTest::keyClick(pane_, key);
    QVERIFY(h->value() != before);
    const int x =
        pane_->viewport()
            ->mapFrom(pane_, pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect().center())
            .x();
    // Measured from the caret to the side it was moving towards. With characters 8 pixels wide,
    // more than 32 pixels must be left there.
    const int beyond = rightwards ? vp->width() - x : x;
    const int character = pane_->fontMetrics().horizontalAdvance(u'a');
    QVERIFY2(beyond > 4 * character,
        qPrintable(QStringLiteral("%1 px beyond the caret, in a view %2 px wide")
                       .arg(beyond)
                       .arg(vp->width())));
}

// A file of one 20 MB line: End reaches its end, where the caret is in sight,
// and typing there changes its last byte.
void InputPaneTest::longLineEndIsReachedAndEdited()
{
    // 20 << 20 is 20971520 bytes. All are zero but the last, so the end of the line can be told
    // from the rest.
    constexpr int Size = 20 << 20;
    QByteArray line(Size, '\0');
    line[Size - 1] = 'q';
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "long", line)));
    QCOMPARE(pane_->lineLength(0), std::int64_t(Size));
    QTest::keyClick(pane_, Qt::Key_End);
    QCOMPARE(pane_->caretPosition(), std::int64_t(Size));
    const QRect caret = pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(pane_->viewport()->geometry().contains(caret.center()), "the caret is out of sight");
    QVERIFY(pane_->horizontalScrollBar()->value() > 0);
    pane_->viewport()->repaint();
    Type(pane_, "Z");
    QCOMPARE(pane_->lineLength(0), std::int64_t(Size) + 1);
    std::string tail;
    // Asks for up to ten bytes from the last one loaded. Only two are there, the old "q" and the
    // new "Z", so the answer is short and holds nothing else.
    pane_->readLine(0, Size - 1, 10, tail);
    QCOMPARE(tail, std::string("qZ"));
    QCOMPARE(pane_->maxLineLength(), std::int64_t(Size) + 1);
    QTest::keyClick(pane_, Qt::Key_Home);
    QCOMPARE(pane_->horizontalScrollBar()->value(), 0);
}

// A line wider than a scroll bar can count in pixels is scrolled in coarser
// steps: its end is still in reach, and Home comes back to its start.
void InputPaneTest::lineWiderThanScrollBarRangeIsReached()
{
    QFont huge = pane_->font();
    huge.setPixelSize(1000);
    pane_->setFont(huge);
    const int size = 4 << 20;
    // Makes sure the font really gives the case: 1.5 * INT_MAX is about 3221 million pixels, so
    // each of the 4194304 letters must be wider than 768 pixels. A narrower font fails here and
    // does not let the test pass for nothing.
    QVERIFY(QFontMetricsF(huge).horizontalAdvance(u'W') * size > 1.5 * INT_MAX);
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "wide", QByteArray(size, 'W'))));
    QTest::keyClick(pane_, Qt::Key_End);
    // With letters 1000 pixels high the middle of the caret may lie below the view, so a point
    // just inside its top left corner is checked instead.
    const QRect caret = pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(pane_->viewport()->geometry().contains(caret.topLeft() + QPoint(1, 1)),
        "the caret is out of sight");
    QScrollBar* h = pane_->horizontalScrollBar();
    QVERIFY(h->value() > 0);
    // The coarser steps must still add up: the end of the line has to be where the bar stops, with
    // nothing left to scroll.
    QCOMPARE(h->value(), h->maximum());
    pane_->viewport()->repaint();
    Type(pane_, "!");
    std::string tail;
    pane_->readLine(0, size - 1, 2, tail);
    QCOMPARE(tail, std::string("W!"));
    QTest::keyClick(pane_, Qt::Key_Home);
    QCOMPARE(h->value(), 0);
}

// Each key typed into the widest line widens the horizontal range; the
// vertical bar, whose range stays, is not repainted for it. A change that
// shows or hides a bar still lays the pane out.
void InputPaneTest::typingInTheWidestLineRepaintsOneBar()
{
    // All lines are equally long and the caret is in the first after the load, so the first key
    // typed makes that line the widest and each further one widens it again.
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += QByteArray(200, 'x') + "\n";
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "wide", text)));
    QScrollBar* v = pane_->verticalScrollBar();
    QScrollBar* h = pane_->horizontalScrollBar();
    QTRY_VERIFY(v->isVisible() && h->isVisible());
    QCoreApplication::processEvents();
    // Only counts; returning false lets each event go on to the bar, which paints as usual.
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } vertical, horizontal;
    v->installEventFilter(&vertical);
    h->installEventFilter(&horizontal);
    QTest::qWait(100);  // the paints that showing the text brought
    // The counts start from zero once the first layout has settled, so what is counted below comes
    // from the typing.
    vertical.paints = horizontal.paints = 0;
    const int before = h->maximum();
    Type(pane_, "abc");
    QTRY_VERIFY(horizontal.paints > 0);
    QCoreApplication::processEvents();
    QVERIFY(h->maximum() > before);
    // A repaint of the vertical bar might come late; it gets time to arrive before the count is
    // taken to be 0.
    QTest::qWait(50);
    QCOMPARE(vertical.paints, 0);

    // With the text gone both bars must hide, and one line of 300 characters must bring the
    // horizontal one back. Keeping repaints down must not keep the pane from laying itself out
    // again.
    QTest::keyClick(pane_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pane_, Qt::Key_Delete);
    QTRY_VERIFY(!v->isVisible() && !h->isVisible());
    Type(pane_, QString(300, u'y'));
    QTRY_VERIFY(h->isVisible());
}

void InputPaneTest::caretBlinksOnlyWhileFocused()
{
    // No timer is left running while the pane is not in use.
    pane_->setFocus();
    // The pane must have had the focus, and so a caret to blink, for losing it to mean anything.
    QVERIFY(pane_->hasFocus());
    other_->setFocus();
    QVERIFY(!pane_->hasFocus());
    // The repaint that hides the caret, whatever the machine's load.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    int paints = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c)
            : n(c)
        {
        }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter(&paints);
    // Installed only after the pending repaint is done, so that one is not counted.
    pane_->viewport()->installEventFilter(&counter);
    // The flash time is one whole cycle, on and off, so a blink still running would have repainted
    // the view at least once in this time.
    QTest::qWait(QGuiApplication::styleHints()->cursorFlashTime() + 100);
    QCOMPARE(paints, 0);
}

void InputPaneTest::loadRefusesUnreadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("no such file");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void InputPaneTest::loadRefusesUnreadable()
{
    QFETCH(QString, name);
    // Runs for both rows; the second time the folder is already there and the call changes
    // nothing.
    QDir(dir_.path()).mkdir("folder");
    Type(pane_, "kept");
    QSignalSpy changed(pane_, &InputPane::changed);
    const QString path = dir_.filePath(name);
    // Reading is part of the checked expression, so the error may come from there before the pane
    // is touched. Either way neither the text nor the signal count may change.
    QVERIFY_THROWS_EXCEPTION(FileError, pane_->LoadFromFile(disk::ReadText(path)));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(BytesOf(*pane_), QByteArray("kept"));
}

// Edits that make the index of line starts grow, moving the longest line to
// other slots: it is still the longest, and its end is still in reach.
void InputPaneTest::longestLineStaysInReachThroughEdits()
{
    // `model` holds the expected text with one byte a break, so its offsets are the pane's
    // positions. Of its 4500 lines, 10, 20 and 3000 are 500 long and the rest 50.
    std::string model;
    for (int i = 0; i < 4500; ++i) {
        model.append(i == 10 || i == 20 || i == 3000 ? 500 : 50, 'a');
        if (i + 1 < 4500)
            model += '\n';
    }
    model[std::size_t(51 * 3000 + 2 * 450 + 499)] = 'W';  // the end of the longest line
    pane_->LoadFromFile(disk::ReadText(WriteFile(dir_, "lines", QByteArray::fromStdString(model))));
    auto lineStart = [&](int line) {
        std::size_t pos = 0;
        for (int i = 0; i < line; ++i)
            pos = model.find('\n', pos) + 1;
        return std::int64_t(pos);
    };
    // Delete on a selection, Return at a place.
    auto edit = [&](std::int64_t from, std::int64_t to) {
        // The same edit is made in the pane through the keyboard and in `model` directly. `from`
        // must not be greater than `to`, since the difference is the length erased.
        pane_->setSelection(from, to);
        QTest::keyClick(pane_, from == to ? Qt::Key_Return : Qt::Key_Delete);
        if (from == to)
            model.insert(std::size_t(from), 1, '\n');
        else
            model.erase(std::size_t(from), std::size_t(to - from));
    };
    edit(lineStart(20), lineStart(20) + 450);
    edit(lineStart(20) + 25, lineStart(20) + 25);
    edit(lineStart(10), lineStart(10) + 450);
    QCOMPARE(BytesOf(*pane_), QByteArray::fromStdString(model).replace("\n", "\r\n"));
    QCOMPARE(pane_->maxLineLength(), std::int64_t(500));
    const std::int64_t end = lineStart(3001) + 500;
    QCOMPARE(pane_->lineLength(3001), std::int64_t(500));
    pane_->setSelection(end, end);
    const QRect caret = pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(pane_->viewport()->geometry().contains(caret.center()), "the caret is out of sight");
    QScrollBar* h = pane_->horizontalScrollBar();
    QVERIFY(h->value() > 0);
    // The range reaches past the end of the line, and no further than a
    // caret's room.
    const double width = QFontMetricsF(pane_->font()).horizontalAdvance(QString(500, u'a'));
    // The furthest scroll position plus the width of the view is the last pixel that can be seen,
    // and it must not fall short of 500 characters.
    QVERIFY2(h->maximum() + pane_->viewport()->width() >= int(width),
        qPrintable(QString::number(h->maximum())));
}

// The switch here must be the one loadRunsOutOfMemory() passes to the child: started with it, the
// program runs LoadUnderLimit and not the tests.
CHARCODES_TEST_MAIN_WITH_CHILD(InputPaneTest, "--load-under-limit", LoadUnderLimit)
#include "tst_inputpane.moc"
