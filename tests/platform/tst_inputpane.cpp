// The input pane driven by real key events, clipboard pastes and files.
#include "platform/fileerror.h"
#include "platform/inputpane.h"
#include "platform/readfile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace {

// Counts as lines() does, so a final break adds no entry: a file "abc\r\n" comes back as one line
// here, while Mirror::allBlocks sees two blocks in the same text.
std::vector<std::string> linesOf(const InputPane& pane) {
    std::vector<std::string> out;
    for (int i = 0; i < pane.lines().count(); ++i)
        out.push_back(pane.lines().line(i));
    return out;
}

// The pane's whole text in code page bytes, with CR LF for each break. The conversion goes by
// length, so zero bytes survive into the comparison.
QByteArray bytesOf(const InputPane& pane) { return QByteArray::fromStdString(pane.bytes()); }

// Gives back the path of a file holding exactly these bytes. An earlier file of the same name is
// overwritten, and a short write ends the whole run, because later results would mean nothing. The
// file is closed as f goes out of scope, so a caller can load it at once.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The pane's lines, the empty one after a final break included, as a
// follower of linesReplaced sees them.
class Mirror : public QObject {
public:
    // Takes its one full copy of the text here. From then on blocks_ changes only through replace,
    // so a wrong or lost linesReplaced shows up as a difference from allBlocks. Create the mirror
    // before the edits it is to follow.
    explicit Mirror(InputPane* pane) : pane_(pane) {
        blocks_ = allBlocks();
        connect(pane, &InputPane::linesReplaced, this, &Mirror::replace);
    }
    // Splits at CR and drops the LF that then leads each later piece, which relies on bytes()
    // writing each break as CR LF. "a\r\nb\r\n" splits into "a", "\nb" and "\n" and gives "a", "b"
    // and "". An empty text gives one empty block, never none.
    std::vector<std::string> allBlocks() const {
        std::vector<std::string> out;
        for (const QByteArray& line : QByteArray::fromStdString(pane_->bytes()).split('\r'))
            out.push_back(line.startsWith('\n') ? line.mid(1).toStdString() : line.toStdString());
        return out;
    }
    const std::vector<std::string>& blocks() const { return blocks_; }

private:
    void replace(int first, int removed, int added) {
        const std::vector<std::string> now = allBlocks();
        // Erasing comes first: first + i below is an index into the new text, and it fits blocks_
        // only once the old lines are gone.
        blocks_.erase(blocks_.begin() + first, blocks_.begin() + first + removed);
        for (int i = 0; i < added; ++i)
            blocks_.insert(blocks_.begin() + first + i, now[std::size_t(first + i)]);
    }
    InputPane* pane_;
    std::vector<std::string> blocks_;
};

// Types each character as a key event carrying it, as a keyboard layout
// would; QTest::keyClicks knows only Latin-1 keys.
void typeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair goes out as one event with two code units, as a keyboard would send it.
        // Half a pair at the very end of the text is sent alone rather than read past the end.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        const ushort c = one.at(0).unicode();
        // Qt's key codes for ASCII letters are the upper case characters, so 'a' (0x61) is sent as
        // Key_A (0x41). The case typed travels in the event's text, which is why no Shift is sent.
        const Qt::Key key = c < 0x80 ? Qt::Key(QChar(c).toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, key, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, one, Qt::NoModifier);
        // The loop adds one itself, so this skips only the second half of a pair.
        i += n - 1;
    }
}

}  // namespace

// Each test, and each data row of a test, runs between its own init and cleanup and so starts with
// an empty pane. The temporary folder is the exception: it lasts as long as the test object, and
// files written by one row are still there for the next.
class TestInputPane : public QObject {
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
    void inputMethodCommitBecomesCodePage();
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
    void loadRefusesTooLargeFile();
    void loadRefusesUnreadable_data();
    void loadRefusesUnreadable();

private:
    void typeInto(const QString& text) { typeText(pane_, text); }
    std::unique_ptr<QWidget> window_;
    // Both widgets belong to window_, which deletes them. The pointers are stale between cleanup
    // and the next init.
    InputPane* pane_ = nullptr;
    QWidget* other_ = nullptr;
    QTemporaryDir dir_;
};

void TestInputPane::init() {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    // Made without a parent; adding it to the layout below hands it to window_, so nothing here
    // deletes it.
    pane_ = new InputPane;
    other_ = new QWidget;
    // Tab needs a second widget that accepts focus, or tabMovesFocus would have nowhere to go.
    other_->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(pane_);
    layout->addWidget(other_);
    window_->resize(400, 300);
    window_->show();
    window_->activateWindow();
    // A widget has focus only while its window is active, so wait for that before giving focus to
    // the pane. If the window never becomes active, the test function itself is not run.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    pane_->setFocus();
}

// Takes the pane, the other widget and the layout with it.
void TestInputPane::cleanup() { window_.reset(); }

// A break ends a line; it does not start another. So "abc\r\n" is one line, "abc\r\n\r\n" is two,
// the second empty, and a lone break is one empty line. Only an empty file has no lines.
void TestInputPane::lineCount_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("one line without break") << QByteArray("abc") << 1;
    QTest::newRow("one line with break") << QByteArray("abc\r\n") << 1;
    QTest::newRow("second empty line") << QByteArray("abc\r\n\r\n") << 2;
    QTest::newRow("only a break") << QByteArray("\r\n") << 1;
    QTest::newRow("three lines") << QByteArray("a\nb\nc") << 3;
}

void TestInputPane::lineCount() {
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    pane_->LoadFromFile(writeFile(dir_, "f", file));
    QCOMPARE(pane_->lines().count(), count);
}

// The no-break space must come out as byte A0 and not as an ordinary space, 20, both when read by
// line and when read as a whole.
void TestInputPane::noBreakSpaceStaysA0() {
    typeInto(QStringLiteral("a\u00A0b"));
    // The literal is split because a hex escape takes every hex digit that follows: "\xA0b" would
    // be read as one oversized character.
    QCOMPARE(pane_->lines().line(0), std::string("a\xA0" "b"));
    QCOMPARE(bytesOf(*pane_), QByteArray("a\xA0" "b"));
}

// The expected bytes are Windows-1251, where П is CF and the euro sign is 88. A character without
// a byte there becomes one '?', so "aéb" keeps its length of three.
void TestInputPane::typedTextBecomesCodePage_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Latin") << QStringLiteral("Hi") << QByteArray("Hi");
    QTest::newRow("Cyrillic") << QStringLiteral("Привет") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2");
    QTest::newRow("outside the code page") << QStringLiteral("aéb") << QByteArray("a?b");
    QTest::newRow("euro and numero") << QStringLiteral("€№") << QByteArray("\x88\xb9");
    QTest::newRow("CJK") << QStringLiteral("中") << QByteArray("?");
}

void TestInputPane::typedTextBecomesCodePage() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    typeInto(typed);
    QCOMPARE(bytesOf(*pane_), bytes);
    // What the user sees is what is converted: the pane holds the '?' itself.
    QCOMPARE(pane_->lineLength(0), std::int64_t(bytes.size()));
}

void TestInputPane::shiftReturnBreaksTheLine_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Shift+Return") << int(Qt::Key_Return);
    QTest::newRow("Shift+Enter") << int(Qt::Key_Enter);
}

// In Qt's text controls Shift+Return usually inserts a line separator, U+2028, inside the same
// paragraph. Here it has to count as a full break, both in the list of lines and in the bytes.
void TestInputPane::shiftReturnBreaksTheLine() {
    QFETCH(int, key);
    typeInto("a");
    QTest::keyClick(pane_, Qt::Key(key), Qt::ShiftModifier);
    typeInto("b");
    QCOMPARE(linesOf(*pane_), (std::vector<std::string>{"a", "b"}));
    QCOMPARE(bytesOf(*pane_), QByteArray("a\r\nb"));
}

void TestInputPane::pastedTextBecomesCodePage_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QByteArray("a\r\nb");
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << QByteArray("a\r\nb");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QByteArray("a\r\nb");
    // Three characters but four UTF-16 units, since the last one is a surrogate pair. The three
    // question marks show that replacement goes by character, not by unit.
    QTest::newRow("outside the code page") << QStringLiteral("ü中\U0001F600") << QByteArray("???");
    QTest::newRow("control character kept as its byte") << QStringLiteral("a\x01") << QByteArray("a\x01");
    // U+2401 is the printable picture of the control character 01. Pasted as text it is a
    // character outside the code page, and turning it into byte 01 would change what the user
    // pasted.
    QTest::newRow("control picture is not its byte") << QStringLiteral("\u2401") << QByteArray("?");
    // Ё and ё lie outside the run C0 to FF that holds the other Russian letters in Windows-1251,
    // so a conversion by a fixed offset would get them wrong.
    QTest::newRow("Cyrillic") << QStringLiteral("Ёё") << QByteArray("\xa8\xb8");
}

void TestInputPane::pastedTextBecomesCodePage() {
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, bytes);
    QGuiApplication::clipboard()->setText(clipboard);
    // Watches from here, so that only the paste is counted. Rows whose text has to be altered must
    // still raise changed once, not once more for the replacement.
    QSignalSpy changed(pane_, &InputPane::changed);
    QTest::keyClick(pane_, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(bytesOf(*pane_), bytes);
    QCOMPARE(changed.count(), 1);
    // One undo takes the whole paste back: no second, sanitising edit.
    QTest::keyClick(pane_, Qt::Key_Z, Qt::ControlModifier);
    // The pane was empty before the paste, so a single undo has to lead back to an empty text.
    QCOMPARE(bytesOf(*pane_), QByteArray());
}

// Text committed by an input method arrives in an event of its own, without key presses, so it can
// miss a conversion made only for typing or pasting. Ж is C6; é has no byte and becomes '?'.
void TestInputPane::inputMethodCommitBecomesCodePage() {
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("éЖ"));
    QApplication::sendEvent(pane_, &commit);
    QCOMPARE(bytesOf(*pane_), QByteArray("?\xc6"));
}

void TestInputPane::copyGivesRealCharacters() {
    // The six bytes are 01, DF, CR, LF, 98 and A0. DF is Я; 98 has no character in Windows-1251
    // and is expected as U+0098. Copying must give these characters themselves, with the break as
    // a single LF.
    pane_->LoadFromFile(writeFile(dir_, "c", QByteArray("\x01\xdf\r\n\x98\xa0", 6)));
    pane_->selectAll();
    pane_->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString(QChar(1)) + QStringLiteral("Я\n") + QChar(0x98) + QChar(0xA0));
}

void TestInputPane::changedOncePerEdit_data() {
    QTest::addColumn<QString>("edit");
    // Each word is both the row's name and the value that changedOncePerEdit compares. A name with
    // no branch there makes no edit, and the row fails with a count of 0.
    for (const char* edit : {"type", "paste", "paste over selection", "cut", "delete", "backspace",
                             "undo", "redo", "return", "delete selection"})
        QTest::newRow(edit) << QString::fromLatin1(edit);
}

// Each row starts from "abc" and "def" on two lines with the cursor at the end, makes one edit,
// and expects one changed and one linesReplaced however many lines that edit touches.
void TestInputPane::changedOncePerEdit() {
    QFETCH(QString, edit);
    typeInto("abc");
    QTest::keyClick(pane_, Qt::Key_Return);
    typeInto("def");
    const QByteArray before = bytesOf(*pane_);
    // The undo that gives redo something to do runs before the spies exist, so its own signals are
    // not counted. The text was saved before it, as that is what redo must bring back.
    if (edit == "redo")
        pane_->undo();
    QSignalSpy changed(pane_, &InputPane::changed);
    QSignalSpy replaced(pane_, &InputPane::linesReplaced);
    if (edit == "type") {
        typeInto("x");
    } else if (edit == "paste") {
        QGuiApplication::clipboard()->setText("1\n2\n3");
        QTest::keyClick(pane_, Qt::Key_V, Qt::ControlModifier);
    } else if (edit == "paste over selection") {
        // Replacing a selection removes text and inserts text, yet followers must be told of one
        // edit only.
        QGuiApplication::clipboard()->setText("1\n2");
        pane_->selectAll();
        QTest::keyClick(pane_, Qt::Key_V, Qt::ControlModifier);
    } else if (edit == "cut") {
        pane_->selectAll();
        pane_->cut();
    } else if (edit == "delete") {
        // The cursor stands at the end of the text, where Delete has nothing to remove. Home
        // brings it to the start of "def".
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
    QCOMPARE(changed.count(), 1);
    QCOMPARE(replaced.count(), 1);
    // Redo has to restore the saved text. Every other edit has to differ from it, which shows that
    // the signals came from a real change.
    if (edit == "redo")
        QCOMPARE(bytesOf(*pane_), before);
    else
        QVERIFY(bytesOf(*pane_) != before);
}

// Clearing through lines() is silent, unlike append and LoadFromFile, which raise changed. Text is
// typed first so that there is something to clear.
void TestInputPane::clearRaisesNoChange() {
    typeInto("abc");
    QSignalSpy changed(pane_, &InputPane::changed);
    pane_->lines().clear();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(pane_->lines().count(), 0);
    // The longest length is checked on its own: if it were kept apart from the text and not reset,
    // it would still be 3 here.
    QCOMPARE(pane_->maxLineLength(), std::int64_t(0));
    // The pane goes on reporting edits after a clear.
    typeInto("x");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(pane_->maxLineLength(), std::int64_t(1));
}

// The appended text holds a break and so adds two lines. The empty pane goes from 0 to 2; "abc"
// goes from 1 to 3, because its open line is ended first and not joined with the new text.
void TestInputPane::appendAddsALine_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    QTest::newRow("empty pane") << QString() << 2;
    QTest::newRow("after a line without break") << QStringLiteral("abc") << 3;
}

void TestInputPane::appendAddsALine() {
    QFETCH(QString, typed);
    QFETCH(int, count);
    typeInto(typed);
    QSignalSpy changed(pane_, &InputPane::changed);
    // The length is given because a plain literal would stop at the zero byte: x, 0, CR, LF and y
    // are five bytes.
    pane_->lines().append(std::string("x\0\r\ny", 5));
    QCOMPARE(changed.count(), 1);
    // A break inside the line breaks it, as it would in a file; the zero
    // byte stays.
    QCOMPARE(pane_->lines().count(), count);
    QCOMPARE(pane_->lines().line(count - 2), std::string("x\0", 2));
    QCOMPARE(pane_->lines().line(count - 1), std::string("y"));
    // The append also ends its last line with a break, which the line list alone cannot show.
    QVERIFY(bytesOf(*pane_).endsWith(QByteArray("x\0\r\ny\r\n", 7)));
}

void TestInputPane::ctrlXNeitherCutsNorIsClaimed() {
    QAction exit(window_.get());
    // A focused text widget can claim a key before the window's shortcuts see it, and the action
    // would then never run. The action firing is the proof that the pane lets Ctrl+X through.
    exit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    window_->addAction(&exit);
    QSignalSpy exitRan(&exit, &QAction::triggered);
    typeInto("abc");
    // Without a selection a cut would take nothing and the test would pass for the wrong reason.
    pane_->selectAll();
    QSignalSpy changed(pane_, &InputPane::changed);
    QTest::keyClick(pane_, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(exitRan.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(bytesOf(*pane_), QByteArray("abc"));
    // Nor with the shortcut gone: the key itself never cuts.
    window_->removeAction(&exit);
    // With no shortcut to take it, the key now reaches the pane as an ordinary key press.
    QTest::keyClick(pane_, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(bytesOf(*pane_), QByteArray("abc"));
    QCOMPARE(changed.count(), 0);
}

// Tab must leave the text alone as well as move on; a text widget may insert a tab character
// instead.
void TestInputPane::tabMovesFocus() {
    typeInto("a");
    QTest::keyClick(pane_, Qt::Key_Tab);
    QCOMPARE(bytesOf(*pane_), QByteArray("a"));
    QVERIFY(other_->hasFocus());
}

void TestInputPane::longLineReadWhole() {
    QByteArray line(100000, 'x');
    // A different last byte shows that the end of the line was really read, which the length alone
    // would not tell.
    line[99999] = 'y';
    pane_->LoadFromFile(writeFile(dir_, "long", line + "\r\nz"));
    QCOMPARE(pane_->lines().line(0).size(), std::size_t(100000));
    QCOMPARE(pane_->lines().line(0).back(), 'y');
    QCOMPARE(pane_->maxLineLength(), std::int64_t(100000));
}

// Random edits of every kind; what a follower of linesReplaced keeps must
// stay the pane's text, and the longest line its longest line.
void TestInputPane::linesReplacedFollowsRandomEdits() {
    Mirror mirror(pane_);
    // The fixed seed repeats the same edits in every run, so a failing step can be reached again.
    QRandomGenerator random(12345);
    // The pieces cover no break, a break alone, inside, doubled, and at both ends, so that edits
    // split and join lines in different ways.
    const QString pieces[] = {"a", "bc", "\n", "x\ny", "\n\n", "long line of text", "\nz\n"};
    for (int step = 0; step < 600; ++step) {
        const QByteArray text = bytesOf(*pane_);
        // Turns a byte count into cursor positions, one per character and one per break. "a\r\nb"
        // is 4 bytes but 3 positions, and the places to insert run from 0 to 3.
        const int length = int(text.size() - text.count("\r\n"));  // a break is one position
        const int kind = random.bounded(10);
        if (kind < 5) {
            const int at = random.bounded(length + 1);
            pane_->setSelection(at, at);
            QGuiApplication::clipboard()->setText(pieces[random.bounded(int(std::size(pieces)))]);
            pane_->paste();
        } else if (kind < 8 && length > 0) {
            const int a = random.bounded(length + 1);
            // Selects up to 11 positions and stops at the end of the text. When a falls on the
            // end, or 0 is drawn, the selection is empty and deleting it must do no harm to the
            // mirror.
            const int b = std::min(length, a + random.bounded(12));
            pane_->setSelection(a, b);
            pane_->deleteSelection();
        } else if (kind == 8) {
            pane_->undo();
        } else {
            // Kinds 5 to 7 also land here when the text is empty, since there is nothing to
            // delete. Undo and redo may find nothing to do; the checks below hold either way.
            pane_->redo();
        }
        // This is read afresh from the pane, while blocks() was built from signals alone.
        // Comparing after each step stops the test at the first edit reported wrongly.
        const std::vector<std::string> actual = mirror.allBlocks();
        QCOMPARE(mirror.blocks(), actual);
        // The longest line is worked out anew from the text, so it also catches a stored maximum
        // that stays too high after the longest line is shortened or deleted.
        std::size_t longest = 0;
        for (const std::string& b : actual)
            longest = std::max(longest, b.size());
        QCOMPARE(pane_->maxLineLength(), std::int64_t(longest));
    }
}

// A file may use CR LF, CR or LF, even mixed, and the pane's bytes have CR LF for each. A CR joins
// only with an LF right after it, so LF CR is two breaks with an empty line between them.
void TestInputPane::loadFromFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("bytes");
    using L = QList<QByteArray>;
    QTest::newRow("every break kind") << QByteArray("a\r\nb\rc\nd") << L{"a", "b", "c", "d"}
                                      << QByteArray("a\r\nb\r\nc\r\nd");
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << L{"a", "", "b"}
                                         << QByteArray("a\r\n\r\nb");
    QTest::newRow("final break kept") << QByteArray("a\n") << L{"a"} << QByteArray("a\r\n");
    // The lengths are spelled out because of the zero bytes: a, 0, b, CR, LF, 0, 0 makes seven.
    QTest::newRow("zero bytes do not cut") << QByteArray("a\0b\r\n\0\0", 7)
                                           << L{QByteArray("a\0b", 3), QByteArray("\0\0", 2)}
                                           << QByteArray("a\0b\r\n\0\0", 7);
    // The 254 byte values other than CR and LF, in one line, must come back unchanged, including
    // those that have no visible character.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            all.append(char(b));
    QTest::newRow("every other byte") << all << L{all} << all;
}

void TestInputPane::loadFromFile() {
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, bytes);
    QSignalSpy changed(pane_, &InputPane::changed);
    pane_->LoadFromFile(writeFile(dir_, "load", file));
    QCOMPARE(changed.count(), 1);
    QList<QByteArray> actual;
    for (const std::string& l : linesOf(*pane_))
        actual << QByteArray::fromStdString(l);
    QCOMPARE(actual, lines);
    QCOMPARE(bytesOf(*pane_), bytes);
}

// A load that leaves the text as it is stays silent. What counts is the text after breaks are made
// alike, not the bytes of the file.
void TestInputPane::loadSameTextRaisesNothing() {
    const QString path = writeFile(dir_, "same", "one\r\ntwo\r\n");
    typeInto("one");
    QTest::keyClick(pane_, Qt::Key_Return);
    typeInto("two");
    QTest::keyClick(pane_, Qt::Key_Return);
    QSignalSpy changed(pane_, &InputPane::changed);
    pane_->LoadFromFile(path);
    QCOMPARE(changed.count(), 0);
    // The same lines with other breaks are the same text.
    pane_->LoadFromFile(writeFile(dir_, "same-lf", "one\ntwo\n"));
    QCOMPARE(changed.count(), 0);
    // Without the final break it is another text.
    pane_->LoadFromFile(writeFile(dir_, "other", "one\ntwo"));
    QCOMPARE(changed.count(), 1);
    // Still two lines: the missing final break changes the bytes but not the line count, so
    // comparing lines alone would have missed this change.
    QCOMPARE(pane_->lines().count(), 2);
}

void TestInputPane::loadRefusesTooLargeFile() {
    const QString path = dir_.filePath("huge");
    QFile huge(path);
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused.
    QVERIFY(huge.resize(MaxFileSize + 1));  // sparse: costs no disk
    huge.close();
    typeInto("kept");
    QSignalSpy changed(pane_, &InputPane::changed);
    try {
        // The macro QVERIFY_THROWS_EXCEPTION would check only the type; catching by hand lets the
        // test read the message, which must name the file and the limit.
        pane_->LoadFromFile(path);
        QFAIL("a file over the limit was loaded");
    } catch (const FileError& e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        QVERIFY2(e.message().contains("256"), qPrintable(e.message()));
    }
    QCOMPARE(changed.count(), 0);
    // A refused load must not empty or alter what was there before, which is why text was typed
    // first.
    QCOMPARE(bytesOf(*pane_), QByteArray("kept"));
}

void TestInputPane::loadRefusesUnreadable_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("no such file");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void TestInputPane::loadRefusesUnreadable() {
    QFETCH(QString, name);
    // The result is ignored on purpose: the temporary folder is shared by the rows, so for the
    // second row this folder already exists and mkdir returns false.
    QDir(dir_.path()).mkdir("folder");
    typeInto("kept");
    QSignalSpy changed(pane_, &InputPane::changed);
    const QString path = dir_.filePath(name);
    // Both a missing file and a folder have to end in FileError, before anything in the pane is
    // touched.
    QVERIFY_THROWS_EXCEPTION(FileError, pane_->LoadFromFile(path));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(bytesOf(*pane_), QByteArray("kept"));
}

// Supplies main with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestInputPane)
#include "tst_inputpane.moc"
