// SPDX-License-Identifier: MIT
// A long run of random edits on the real window, with fixed seeds. Every
// edit goes to the input pane as real key and mouse events, and to a model
// of its own: a plain byte string with a caret, a selection and an undo
// history. After every step the pane's bytes, lines and line count must be
// the model's, and the output pane must hold exactly what the rules give for
// that text: its codes, nothing, or the characters decoded by the last
// "Перевести в символы" (a second small model: which of the three, the
// radix, immediate mode).

#include "lines.h"
#include "typing.h"
#include "window.h"

#include "codepage/cp1251.h"
#include "convert/convert.h"
#include "tests/reference/codes.h"
#include "window/Unit1.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using convert::Radix;

namespace {

// Pieces the random texts are made of: words, code texts of every radix (so
// that decoding finds something), Cyrillic, characters the code page lacks,
// and the pane's own control symbols.
const QStringList TypedPieces = {
    QStringLiteral("Hi"),
    QStringLiteral("a b"),
    QStringLiteral(" 72"),
    QStringLiteral(" 105"),
    QStringLiteral(" 9"),
    QStringLiteral(" 4A"),
    QStringLiteral(" 6c"),
    QStringLiteral(" 01001000"),
    QStringLiteral(" 101"),
    QStringLiteral("  "),
    QStringLiteral("x"),
    QStringLiteral("0"),
    QStringLiteral("Жёлтый"),
    QStringLiteral("Ёж №5"),
    QStringLiteral("€"),
    QStringLiteral("«»—"),
    QStringLiteral("中"),
    QStringLiteral("é"),
    QStringLiteral("\u2400"),
    QStringLiteral("\u00a0"),
};
const QStringList PastedBreaks = {
    QStringLiteral("\r\n"),
    QStringLiteral("\r"),
    QStringLiteral("\n"),
    QStringLiteral("\n\r"),
    QStringLiteral("\u2028"),
    QStringLiteral("\u2029"),
};
const QStringList PastedControls = {
    QStringLiteral("\t"),
    QString(QChar(1)),
    QString(QChar(0x1f)),
    QString(QChar(0x7f)),
    QString(QChar(0x98)),
    QString(QChar(0)),
    QStringLiteral("\U0001F600"),
    QStringLiteral("\u240a"),
};

// Upper bound of the input pane's text; beyond it the run selects all and
// deletes, which keeps every step cheap.
constexpr std::size_t MaxText = 1200;

enum class Showing { Codes, Nothing, Decoded };

// Text from outside as the pane must hold it: each character its byte in
// the code page or "?", and CR LF, a lone CR, a lone LF, U+2028 and U+2029
// each one line break.
std::string FromOutside(const QString& text)
{
    std::string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += '\n';
        } else if (c == u'\n' || c.unicode() == 0x2028 || c.unicode() == 0x2029) {
            out += '\n';
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            out += '?';
        } else {
            const int b = cp1251::FromUnicode(c.unicode());
            out += b >= 0 ? char(b) : '?';
        }
    }
    return out;
}

// The lines of a text whose breaks are "\n": a break at the very end starts
// no further line.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t brk = text.find('\n', start);
        if (brk == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, brk - start));
        start = brk + 1;
    }
    return lines;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\xA0' || c == '\n';
}

// The input pane as a user expects it to behave.
struct Model {
    std::string text;
    std::int64_t caret = 0;
    std::int64_t anchor = 0;
    struct State {
        std::string text;
        std::int64_t anchor, caret;
    };
    // What made a step: typing joins typing, a Backspace a run of
    // Backspace, a Delete a run of Delete; anything else is a step alone.
    enum class Kind { Other, Typing, Backspace, Delete };
    struct Step {
        State before;
        State after;
        Kind kind;
    };
    std::vector<Step> undo;
    std::vector<Step> redo;
    bool typingGoesOn = false;  // the next typed or deleted character may join the last step

    std::int64_t from() const { return std::min(caret, anchor); }
    std::int64_t to() const { return std::max(caret, anchor); }
    std::string selected() const
    {
        return text.substr(std::size_t(from()), std::size_t(to() - from()));
    }

    // Replaces the selection; typed characters join the step before while
    // they go on where it ended and do not start a word after a space.
    void replace(const std::string& bytes, bool typing)
    {
        if (from() == to() && bytes.empty())
            return;
        const bool join = typing && typingGoesOn && from() == to() && !undo.empty()
            && undo.back().kind == Kind::Typing && undo.back().after.caret == caret
            && !(
                IsSpace(undo.back().after.text[std::size_t(caret) - 1]) && !IsSpace(bytes.front()));
        const State before {text, anchor, caret};
        text.replace(std::size_t(from()), std::size_t(to() - from()), bytes);
        caret = anchor = from() + std::int64_t(bytes.size());
        if (join)
            undo.back().after = {text, caret, caret};
        else
            undo.push_back({before, {text, caret, caret}, typing ? Kind::Typing : Kind::Other});
        redo.clear();
        typingGoesOn = typing;
    }
    // Backspace and Delete; a run of either, going on where the last one
    // left the caret, is one step.
    void removeRange(std::int64_t a, std::int64_t b, Kind kind)
    {
        a = std::clamp<std::int64_t>(a, 0, std::int64_t(text.size()));
        b = std::clamp<std::int64_t>(b, 0, std::int64_t(text.size()));
        if (a == b)
            return;
        const bool join = typingGoesOn && !undo.empty() && undo.back().kind == kind
            && undo.back().after.caret == caret;
        const State before {text, anchor, caret};
        text.erase(std::size_t(a), std::size_t(b - a));
        caret = anchor = a;
        if (join)
            undo.back().after = {text, caret, caret};
        else
            undo.push_back({before, {text, caret, caret}, kind});
        redo.clear();
        typingGoesOn = true;
    }
    void undoStep()
    {
        typingGoesOn = false;
        if (undo.empty())
            return;
        redo.push_back(undo.back());
        undo.pop_back();
        text = redo.back().before.text;
        anchor = redo.back().before.anchor;
        caret = redo.back().before.caret;
    }
    void redoStep()
    {
        typingGoesOn = false;
        if (redo.empty())
            return;
        undo.push_back(redo.back());
        redo.pop_back();
        text = undo.back().after.text;
        caret = anchor = undo.back().after.caret;
    }
    void moveTo(std::int64_t to, bool extend)
    {
        caret = std::clamp<std::int64_t>(to, 0, std::int64_t(text.size()));
        if (!extend)
            anchor = caret;
        typingGoesOn = false;
    }
    std::int64_t lineStart() const
    {
        const std::size_t brk =
            caret == 0 ? std::string::npos : text.rfind('\n', std::size_t(caret) - 1);
        return brk == std::string::npos ? 0 : std::int64_t(brk) + 1;
    }
    std::int64_t lineEnd() const
    {
        const std::size_t brk = text.find('\n', std::size_t(caret));
        return brk == std::string::npos ? std::int64_t(text.size()) : std::int64_t(brk);
    }
};

}  // namespace

class RandomEditsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void randomEdits_data();
    void randomEdits();

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    QString randomText(bool multiLine);
    QRadioButton* button(Radix radix) const;
    InputPane* pane() const { return form_->Memo1; }

    // Steps. Each returns a short description for the failure message.
    QString typeText();
    QString pressKey();
    QString useMouse();
    QString paste();
    QString undoRedo();
    QString clickRadix();
    void step(int action, QString& what);
    // The pane put the caret where the model cannot tell (a line up, a
    // click): the model takes it, once it is seen to be a place of the text.
    void takeCaret(bool extend);
    // Copy and cut give the real characters of the selection.
    void checkClipboard() const
    {
        QCOMPARE(QGuiApplication::clipboard()->text(), cp1251::Decode(model_.selected()));
    }

    // Checks after every step.
    void checkInputPane(const QString& what);
    void checkOutputPane(const QString& what);

    Form form_;
    std::unique_ptr<QSignalSpy> changed_;
    std::mt19937 random_;
    Model model_;
    // The output pane's model.
    Showing shown_ = Showing::Nothing;
    std::vector<std::string> decoded_;
    Radix radix_ = Radix::Dec;
    bool immediate_ = true;
    // What the run went through, so that it cannot pass by doing nothing.
    int textChanges_ = 0;
    int longestText_ = 0;
    int decodedShown_ = 0;
    int undone_ = 0;
    int typedKeys_ = 0;
    int codesShown_[3] = {};
};

void RandomEditsTest::init()
{
    form_ = MakeForm();
    pane()->setFocus();
    changed_ = std::make_unique<QSignalSpy>(pane(), &InputPane::changed);
    model_ = Model {};
    shown_ = Showing::Nothing;
    decoded_.clear();
    radix_ = Radix::Dec;
    immediate_ = true;
}

void RandomEditsTest::cleanup()
{
    changed_.reset();
    form_.reset();
    QGuiApplication::clipboard()->clear();
}

QRadioButton* RandomEditsTest::button(Radix radix) const
{
    return radix == Radix::Dec ? form_->RadioButton1
        : radix == Radix::Hex  ? form_->RadioButton2
                               : form_->RadioButton3;
}

QString RandomEditsTest::randomText(bool multiLine)
{
    QString text;
    const int pieces = 1 + pick(multiLine ? 12 : 4);
    for (int i = 0; i < pieces; ++i) {
        const int kind = multiLine ? pick(4) : 0;
        if (kind == 0 || kind == 1)
            text += TypedPieces[pick(TypedPieces.size())];
        else if (kind == 2)
            text += PastedBreaks[pick(PastedBreaks.size())];
        else
            text += PastedControls[pick(PastedControls.size())];
    }
    return text;
}

void RandomEditsTest::takeCaret(bool extend)
{
    const std::int64_t caret = pane()->caretPosition();
    const std::int64_t anchor = pane()->anchorPosition();
    QVERIFY(caret >= 0 && caret <= std::int64_t(model_.text.size()));
    if (extend)
        QCOMPARE(anchor, model_.anchor);
    else
        QCOMPARE(anchor, caret);
    model_.moveTo(caret, true);
    model_.anchor = anchor;
}

QString RandomEditsTest::typeText()
{
    const QString text = randomText(false);
    typedKeys_ = int(text.size());
    for (QChar ch : text) {
        Type(pane(), QString(ch));
        model_.replace(FromOutside(QString(ch)), true);
    }
    return "type " + text.toUtf8().toPercentEncoding(" ");
}

QString RandomEditsTest::pressKey()
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };
    // Never Ctrl+X: it is the window's Exit.
    static const Key keys[] = {
        {Qt::Key_Return, Qt::NoModifier, "Return"},
        {Qt::Key_Enter, Qt::ShiftModifier, "Shift+Enter"},
        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
        {Qt::Key_Delete, Qt::NoModifier, "Delete"},
        {Qt::Key_Delete, Qt::ShiftModifier, "Shift+Delete (cut)"},
        {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
        {Qt::Key_Left, Qt::NoModifier, "Left"},
        {Qt::Key_Right, Qt::NoModifier, "Right"},
        {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"},
        {Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
        {Qt::Key_Home, Qt::NoModifier, "Home"},
        {Qt::Key_End, Qt::ShiftModifier, "Shift+End"},
        {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home"},
        {Qt::Key_End, Qt::ControlModifier, "Ctrl+End"},
        {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
        {Qt::Key_Up, Qt::NoModifier, "Up"},
        {Qt::Key_Down, Qt::NoModifier, "Down"},
        {Qt::Key_Up, Qt::ShiftModifier, "Shift+Up"},
        {Qt::Key_Down, Qt::ShiftModifier, "Shift+Down"},
        {Qt::Key_PageUp, Qt::NoModifier, "PageUp"},
        {Qt::Key_Left, Qt::ControlModifier, "Ctrl+Left"},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Right"},
    };
    const Key& k = keys[pick(int(std::size(keys)))];
    const QString name = QString::fromLatin1(k.name);
    const bool shift = k.modifiers & Qt::ShiftModifier;
    const bool selection = model_.from() != model_.to();
    QTest::keyClick(pane(), k.key, k.modifiers);
    Model& m = model_;
    switch (k.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m.replace("\n", true);
        break;
    case Qt::Key_Backspace:
        if (selection)
            m.replace({}, false);
        else
            m.removeRange(m.caret - 1, m.caret, Model::Kind::Backspace);
        break;
    case Qt::Key_Delete:
        if (shift) {
            if (selection) {
                checkClipboard();
                m.replace({}, false);
            }
        } else if (selection) {
            m.replace({}, false);
        } else {
            m.removeRange(m.caret, m.caret + 1, Model::Kind::Delete);
        }
        break;
    case Qt::Key_C:
        if (selection)
            checkClipboard();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (k.modifiers & Qt::ControlModifier)
            takeCaret(shift);
        else if (selection && !shift)
            m.moveTo(k.key == Qt::Key_Left ? m.from() : m.to(), false);
        else
            m.moveTo(m.caret + (k.key == Qt::Key_Left ? -1 : 1), shift);
        break;
    case Qt::Key_Home:
        m.moveTo(k.modifiers & Qt::ControlModifier ? 0 : m.lineStart(), shift);
        break;
    case Qt::Key_End:
        m.moveTo(
            k.modifiers & Qt::ControlModifier ? std::int64_t(m.text.size()) : m.lineEnd(), shift);
        break;
    case Qt::Key_A:
        m.anchor = 0;
        m.moveTo(std::int64_t(m.text.size()), true);
        break;
    default:
        takeCaret(shift);
    }
    return name;
}

QString RandomEditsTest::useMouse()
{
    // Where a click lands depends on the font; the model takes the caret
    // and selection from the pane. A press soon after a double click near
    // its place is a triple click, which selects a line.
    QWidget* viewport = pane()->viewport();
    const QPoint at(pick(viewport->width()), pick(viewport->height()));
    QString name;
    switch (pick(4)) {
    case 0:
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        name = "click";
        break;
    case 1:
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at);
        name = "Shift+click";
        break;
    case 2: {
        const QPoint to(pick(viewport->width()), pick(viewport->height()));
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        name = "drag";
        break;
    }
    default:
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        name = "double click";
    }
    const std::int64_t size = std::int64_t(model_.text.size());
    model_.caret = pane()->caretPosition();
    model_.anchor = pane()->anchorPosition();
    model_.typingGoesOn = false;
    if (model_.caret < 0 || model_.caret > size || model_.anchor < 0 || model_.anchor > size)
        QTest::qFail("the mouse put the caret outside the text", __FILE__, __LINE__);
    else if (name == "double click" && model_.selected().find('\n') != std::string::npos)
        QTest::qFail("a double click selected a line break", __FILE__, __LINE__);
    return name;
}

QString RandomEditsTest::paste()
{
    const QString text = randomText(true);
    QGuiApplication::clipboard()->setText(text);
    model_.replace(FromOutside(text), false);
    if (pick(2))
        QTest::keyClick(pane(), Qt::Key_V, Qt::ControlModifier);
    else
        QTest::keyClick(pane(), Qt::Key_Insert, Qt::ShiftModifier);
    return "paste " + text.toUtf8().toPercentEncoding(" ");
}

QString RandomEditsTest::undoRedo()
{
    switch (pick(3)) {
    case 0:
        QTest::keyClick(pane(), Qt::Key_Z, Qt::ControlModifier);
        undone_ += model_.undo.empty() ? 0 : 1;
        model_.undoStep();
        return "Ctrl+Z";
    case 1:
        QTest::keyClick(pane(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        model_.redoStep();
        return "Ctrl+Shift+Z";
    default:
        QTest::keyClick(pane(), Qt::Key_Y, Qt::ControlModifier);
        model_.redoStep();
        return "Ctrl+Y";
    }
}

QString RandomEditsTest::clickRadix()
{
    const Radix radix = Radix(pick(3));
    QTest::mouseClick(button(radix), Qt::LeftButton);
    // Clicking the checked button changes nothing.
    if (radix != radix_) {
        radix_ = radix;
        shown_ = immediate_ ? Showing::Codes : Showing::Nothing;
    }
    static const char* names[] = {"Dec", "Hex", "Bin"};
    return QString("click ") + names[int(radix)];
}

void RandomEditsTest::step(int action, QString& what)
{
    changed_->clear();
    const std::string before = model_.text;
    bool edit = false;

    if (model_.text.size() > MaxText) {
        QTest::keyClick(pane(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pane(), Qt::Key_Delete);
        model_.anchor = 0;
        model_.moveTo(std::int64_t(model_.text.size()), true);
        model_.replace({}, false);
        what = "select all, Delete";
        edit = true;
    } else if (action < 25) {
        what = typeText();
        edit = true;
    } else if (action < 48) {
        what = pressKey();
        edit = true;
    } else if (action < 55) {
        what = useMouse();
    } else if (action < 63) {
        what = paste();
        edit = true;
    } else if (action < 73) {
        what = undoRedo();
        edit = true;
    } else if (action < 83) {
        what = clickRadix();
        // The click took the focus, which ends a word being typed.
        model_.typingGoesOn = false;
        pane()->setFocus();
    } else if (action < 87) {
        form_->N10->trigger();
        immediate_ = !immediate_;
        shown_ = Showing::Nothing;
        what = "N10";
    } else if (action < 92) {
        what = "Button1";
        if (form_->Button1->isVisible()) {
            QTest::mouseClick(form_->Button1, Qt::LeftButton);
            shown_ = Showing::Codes;
            model_.typingGoesOn = false;
            pane()->setFocus();
        }
    } else {
        form_->N7->trigger();
        shown_ = Showing::Decoded;
        decoded_ = ReferenceDecodeLines(LinesOf(model_.text), radix_);
        what = "N7";
    }

    if (!edit || QTest::currentTestFailed())
        return;
    // Every change of the text raises the change event, once per key.
    if (model_.text != before) {
        QCOMPARE(changed_->count(), what.startsWith("type ") ? typedKeys_ : 1);
        ++textChanges_;
        longestText_ = std::max(longestText_, int(model_.text.size()));
    }
    if (changed_->count() > 0)
        shown_ = immediate_ ? Showing::Codes : Showing::Nothing;
}

void RandomEditsTest::checkInputPane(const QString& what)
{
    InputPane* pane = form_->Memo1;
    QByteArray expected = QByteArray::fromStdString(model_.text);
    expected.replace("\n", "\r\n");
    QVERIFY2(QByteArray::fromStdString(pane->bytes()) == expected,
        qPrintable("after " + what
            + "\n   got: " + QByteArray::fromStdString(pane->bytes()).toPercentEncoding(" ")
            + "\n  want: " + expected.toPercentEncoding(" ")));
    QCOMPARE(pane->caretPosition(), model_.caret);
    QCOMPARE(pane->anchorPosition(), model_.anchor);

    const std::vector<std::string> lines = LinesOf(model_.text);
    QCOMPARE(pane->lines().count(), int(lines.size()));
    QCOMPARE(Shown(ReadLines(pane->lines())), Shown(lines));
    std::size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    QCOMPARE(pane->maxLineLength(), std::int64_t(longest));
}

void RandomEditsTest::checkOutputPane(const QString& what)
{
    QCOMPARE(form_->N10->isChecked(), immediate_);
    QCOMPARE(form_->Button1->isVisible(), !immediate_);
    QVERIFY(button(radix_)->isChecked());

    std::vector<std::string> expected;
    if (shown_ == Showing::Codes)
        expected = ReferenceEncodeLines(LinesOf(model_.text), radix_);
    else if (shown_ == Showing::Decoded)
        expected = decoded_;
    const bool something = std::any_of(
        expected.begin(), expected.end(), [](const std::string& line) { return !line.empty(); });
    if (something && shown_ == Showing::Codes)
        ++codesShown_[int(radix_)];
    if (something && shown_ == Showing::Decoded)
        ++decodedShown_;
    QVERIFY2(Shown(ReadLines(form_->Memo2->lines())) == Shown(expected),
        qPrintable("after " + what + "\n   got: " + Shown(ReadLines(form_->Memo2->lines()))
            + "\n  want: " + Shown(expected)));
}

void RandomEditsTest::randomEdits_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("steps");
    QTest::newRow("seed 1") << 1u << 2000;
    QTest::newRow("seed 20240601") << 20240601u << 2000;
    QTest::newRow("seed 7") << 7u << 2000;
}

void RandomEditsTest::randomEdits()
{
    QFETCH(unsigned, seed);
    QFETCH(int, steps);
    random_.seed(seed);
    textChanges_ = longestText_ = decodedShown_ = undone_ = 0;
    std::fill(std::begin(codesShown_), std::end(codesShown_), 0);

    QStringList history;
    for (int i = 0; i < steps && !QTest::currentTestFailed(); ++i) {
        QString what;
        step(pick(100), what);
        if (!QTest::currentTestFailed())
            checkInputPane(what);
        if (!QTest::currentTestFailed())
            checkOutputPane(what);
        history.append(what);
        if (QTest::currentTestFailed())
            qWarning("step %d of seed %u: %s, after: %s", i, seed, qPrintable(what),
                qPrintable(history.mid(std::max<qsizetype>(0, history.size() - 12)).join(" / ")));
    }
    if (QTest::currentTestFailed())
        return;
    qInfo("%d steps: %d changed the text (up to %d bytes), %d undone; codes shown after "
          "%d/%d/%d steps in Dec/Hex/Bin, decoded text after %d",
        steps, textChanges_, longestText_, undone_, codesShown_[0], codesShown_[1], codesShown_[2],
        decodedShown_);
    QVERIFY(textChanges_ > steps / 4);
    QVERIFY(undone_ > 0);
    QVERIFY(decodedShown_ > 0);
    for (int shown : codesShown_)
        QVERIFY(shown > 0);
}

QTEST_MAIN(RandomEditsTest)
#include "tst_randomedits.moc"
