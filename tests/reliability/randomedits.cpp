// A long run of random edits on the real window, with a fixed seed. After
// every step the output pane must hold exactly what the rules give for the
// input pane at that moment: its codes, nothing, or the characters decoded by
// the last "Перевести в символы". The expectation is kept by a small model
// of its own (which of the three, the radix, immediate mode), and the input
// pane's lines are read back independently from its plain text.

#include "convert/convert.h"
#include "platform/cp1251.h"
#include "window/Unit1.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
    QStringLiteral("Hi"), QStringLiteral("a b"), QStringLiteral(" 72"), QStringLiteral(" 105"),
    QStringLiteral(" 9"), QStringLiteral(" 4A"), QStringLiteral(" 6c"), QStringLiteral(" 01001000"),
    QStringLiteral(" 101"), QStringLiteral("  "), QStringLiteral("x"), QStringLiteral("0"),
    QStringLiteral("Жёлтый"), QStringLiteral("Ёж №5"), QStringLiteral("€"), QStringLiteral("«»—"),
    QStringLiteral("中"), QStringLiteral("é"), QStringLiteral("\u2400"), QStringLiteral("\u00a0"),
};
const QStringList PastedBreaks = {
    QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\n\r"),
    QStringLiteral("\u2028"), QStringLiteral("\u2029"),
};
const QStringList PastedControls = {
    QStringLiteral("\t"), QString(QChar(1)), QString(QChar(0x1f)), QString(QChar(0x7f)),
    QString(QChar(0x98)), QString(QChar(0)), QStringLiteral("\U0001F600"), QStringLiteral("\u240a"),
};

// Upper bound of the input pane's text; beyond it the run selects all and
// deletes, which keeps every step cheap.
constexpr int MaxText = 1200;

enum class Shown { Codes, Nothing, Decoded };

// The pane's text, lines joined by "\n", as its blocks hold it (the
// document's plain text would turn the no-break space, a character of the
// code page, into a space).
QString TextOf(const InputPane* pane)
{
    QByteArray bytes = QByteArray::fromStdString(pane->bytes());
    bytes.replace("\r\n", "\n");
    QStringList lines;
    for (const QByteArray& line : bytes.split('\n'))
        lines += cp1251::toPane(line.toStdString());
    return lines.join(u'\n');
}

// The input pane's lines as its plain text shows them: a break at the very
// end starts no further line, and every character stands for one byte.
std::vector<std::string> LinesOfText(const QString& text)
{
    QStringList parts = text.split(u'\n');
    if (parts.last().isEmpty())
        parts.removeLast();
    std::vector<std::string> lines;
    for (const QString& part : parts)
        lines.push_back(cp1251::fromPane(part));
    return lines;
}

std::vector<std::string> LinesOf(const LineList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.count(); ++i)
        lines.push_back(list.line(i));
    return lines;
}

QByteArray Printable(const std::vector<std::string>& lines)
{
    QByteArray out;
    for (const std::string& line : lines)
        out += QByteArray::fromStdString(line).toPercentEncoding(" ") + "|";
    return out;
}

}  // namespace

class RandomEdits : public QObject {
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

    // Steps. Each returns a short description for the failure message.
    QString typeText();
    QString pressKey();
    QString paste();
    QString undoRedo();
    QString clickRadix();
    void step(int action, QString& what);

    // Checks after every step.
    void checkInputPane();
    void checkOutputPane(const QString& what);

    std::unique_ptr<TForm1> form_;
    std::unique_ptr<QSignalSpy> changed_;
    std::mt19937 random_;
    // The model.
    Shown shown_ = Shown::Nothing;
    std::vector<std::string> decoded_;
    Radix radix_ = Radix::Dec;
    bool immediate_ = true;
    // An exact expectation of the input text after typing or pasting.
    bool expectText_ = false;
    QString expectedText_;
    // What the run went through, so that it cannot pass by doing nothing.
    int textChanges_ = 0;
    int longestText_ = 0;
    int decodedShown_ = 0;
    int codesShown_[3] = {};
};

void RandomEdits::init()
{
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->Memo1->setFocus();
    changed_ = std::make_unique<QSignalSpy>(form_->Memo1, &InputPane::changed);
    shown_ = Shown::Nothing;
    decoded_.clear();
    radix_ = Radix::Dec;
    immediate_ = true;
}

void RandomEdits::cleanup()
{
    changed_.reset();
    form_.reset();
    QGuiApplication::clipboard()->clear();
}

QRadioButton* RandomEdits::button(Radix radix) const
{
    return radix == Radix::Dec ? form_->RadioButton1
         : radix == Radix::Hex ? form_->RadioButton2
                               : form_->RadioButton3;
}

QString RandomEdits::randomText(bool multiLine)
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

// What the pane must hold after `inserted` replaces the selection, when the
// text comes from outside.
static QString Replaced(InputPane* pane, const QString& inserted)
{
    const QString text = TextOf(pane);
    const qsizetype from = qsizetype(std::min(pane->anchorPosition(), pane->caretPosition()));
    const qsizetype to = qsizetype(std::max(pane->anchorPosition(), pane->caretPosition()));
    return text.left(from) + cp1251::toPaneText(inserted) + text.mid(to);
}

QString RandomEdits::typeText()
{
    const QString text = randomText(false);
    expectText_ = true;
    expectedText_ = Replaced(form_->Memo1, text);
    // keyClicks sends only Latin-1; a key event of its own carries any
    // character, as a keyboard layout would.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, form_->Memo1, Qt::Key(ch.toUpper().unicode()),
                            QString(ch), Qt::NoModifier);
    return "type " + text.toUtf8().toPercentEncoding(" ");
}

QString RandomEdits::pressKey()
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };
    // Never Ctrl+X: it is the window's Exit.
    static const Key keys[] = {
        {Qt::Key_Return, Qt::NoModifier, "Return"},
        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
        {Qt::Key_Delete, Qt::NoModifier, "Delete"},
        {Qt::Key_Delete, Qt::ShiftModifier, "Shift+Delete (cut)"},
        {Qt::Key_Left, Qt::NoModifier, "Left"},
        {Qt::Key_Right, Qt::NoModifier, "Right"},
        {Qt::Key_Up, Qt::NoModifier, "Up"},
        {Qt::Key_Down, Qt::NoModifier, "Down"},
        {Qt::Key_Home, Qt::NoModifier, "Home"},
        {Qt::Key_End, Qt::ControlModifier, "Ctrl+End"},
        {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"},
        {Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
        {Qt::Key_Up, Qt::ShiftModifier, "Shift+Up"},
        {Qt::Key_Home, Qt::ShiftModifier, "Shift+Home"},
        {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
    };
    const Key& k = keys[pick(int(std::size(keys)))];
    if (k.key == Qt::Key_Return) {
        expectText_ = true;
        expectedText_ = Replaced(form_->Memo1, QStringLiteral("\n"));
    }
    QTest::keyClick(form_->Memo1, k.key, k.modifiers);
    return k.name;
}

QString RandomEdits::paste()
{
    const QString text = randomText(true);
    QGuiApplication::clipboard()->setText(text);
    expectText_ = true;
    expectedText_ = Replaced(form_->Memo1, text);
    if (pick(2))
        QTest::keyClick(form_->Memo1, Qt::Key_V, Qt::ControlModifier);
    else
        QTest::keyClick(form_->Memo1, Qt::Key_Insert, Qt::ShiftModifier);
    return "paste " + text.toUtf8().toPercentEncoding(" ");
}

QString RandomEdits::undoRedo()
{
    switch (pick(3)) {
    case 0:
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
        return "Ctrl+Z";
    case 1:
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        return "Ctrl+Shift+Z";
    default:
        QTest::keyClick(form_->Memo1, Qt::Key_Y, Qt::ControlModifier);
        return "Ctrl+Y";
    }
}

QString RandomEdits::clickRadix()
{
    const Radix radix = Radix(pick(3));
    QTest::mouseClick(button(radix), Qt::LeftButton);
    // Clicking the checked button changes nothing.
    if (radix != radix_) {
        radix_ = radix;
        shown_ = immediate_ ? Shown::Codes : Shown::Nothing;
    }
    static const char* names[] = {"Dec", "Hex", "Bin"};
    return QString("click ") + names[int(radix)];
}

void RandomEdits::step(int action, QString& what)
{
    expectText_ = false;
    changed_->clear();
    const QString before = TextOf(form_->Memo1);
    bool edit = false;

    if (before.size() > MaxText) {
        QTest::keyClick(form_->Memo1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form_->Memo1, Qt::Key_Delete);
        what = "select all, Delete";
        edit = true;
    } else if (action < 30) {
        what = typeText();
        edit = true;
    } else if (action < 55) {
        what = pressKey();
        edit = true;
    } else if (action < 65) {
        what = paste();
        edit = true;
    } else if (action < 75) {
        what = undoRedo();
        edit = true;
    } else if (action < 85) {
        what = clickRadix();
    } else if (action < 89) {
        form_->N10->trigger();
        immediate_ = !immediate_;
        shown_ = Shown::Nothing;
        what = "N10";
    } else if (action < 94) {
        what = "Button1";
        if (form_->Button1->isVisible()) {
            QTest::mouseClick(form_->Button1, Qt::LeftButton);
            shown_ = Shown::Codes;
        }
    } else {
        form_->N7->trigger();
        shown_ = Shown::Decoded;
        decoded_ = convert::DecodeLines(LinesOfText(TextOf(form_->Memo1)), radix_);
        what = "N7";
    }

    if (!edit)
        return;
    const QString after = TextOf(form_->Memo1);
    if (expectText_)
        QCOMPARE(after, expectedText_);
    // Every change of the text raises the change event; an edit that leaves
    // the text as it was may raise it too (a selection pasted over itself).
    if (after != before) {
        QVERIFY2(changed_->count() > 0, "the text changed without a change event");
        ++textChanges_;
        longestText_ = std::max(longestText_, int(after.size()));
    }
    if (changed_->count() > 0)
        shown_ = immediate_ ? Shown::Codes : Shown::Nothing;
}

void RandomEdits::checkInputPane()
{
    InputPane* pane = form_->Memo1;
    const QString text = TextOf(pane);
    for (QChar ch : text)
        QVERIFY2(ch == u'\n' || cp1251::fromPaneChar(ch.unicode()) >= 0,
                 qPrintable(QString("a character no byte shows as: U+%1").arg(ch.unicode(), 4, 16)));

    const std::vector<std::string> lines = LinesOfText(text);
    QCOMPARE(Printable(LinesOf(pane->lines())), Printable(lines));
    std::size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    QCOMPARE(pane->maxLineLength(), std::int64_t(longest));
}

void RandomEdits::checkOutputPane(const QString& what)
{
    QCOMPARE(form_->N10->isChecked(), immediate_);
    QCOMPARE(form_->Button1->isVisible(), !immediate_);
    QVERIFY(button(radix_)->isChecked());

    std::vector<std::string> expected;
    if (shown_ == Shown::Codes)
        expected = convert::EncodeLines(LinesOfText(TextOf(form_->Memo1)), radix_);
    else if (shown_ == Shown::Decoded)
        expected = decoded_;
    const bool something = std::any_of(expected.begin(), expected.end(),
                                       [](const std::string& line) { return !line.empty(); });
    if (something && shown_ == Shown::Codes)
        ++codesShown_[int(radix_)];
    if (something && shown_ == Shown::Decoded)
        ++decodedShown_;
    QVERIFY2(Printable(LinesOf(form_->Memo2->lines())) == Printable(expected),
             qPrintable("after " + what + "\n   got: " + Printable(LinesOf(form_->Memo2->lines()))
                        + "\n  want: " + Printable(expected)));
}

void RandomEdits::randomEdits_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("steps");
    QTest::newRow("seed 1") << 1u << 2000;
    QTest::newRow("seed 20240601") << 20240601u << 2000;
    QTest::newRow("seed 7") << 7u << 2000;
}

void RandomEdits::randomEdits()
{
    QFETCH(unsigned, seed);
    QFETCH(int, steps);
    random_.seed(seed);
    textChanges_ = longestText_ = decodedShown_ = 0;
    std::fill(std::begin(codesShown_), std::end(codesShown_), 0);

    for (int i = 0; i < steps && !QTest::currentTestFailed(); ++i) {
        QString what;
        step(pick(100), what);
        if (!QTest::currentTestFailed())
            checkInputPane();
        if (!QTest::currentTestFailed())
            checkOutputPane(what);
        if (QTest::currentTestFailed())
            qWarning("step %d of seed %u: %s", i, seed, qPrintable(what));
    }
    if (QTest::currentTestFailed())
        return;
    qInfo("%d steps: %d changed the text (up to %d characters); codes shown after %d/%d/%d "
          "steps in Dec/Hex/Bin, decoded text after %d",
          steps, textChanges_, longestText_, codesShown_[0], codesShown_[1], codesShown_[2],
          decodedShown_);
    QVERIFY(textChanges_ > steps / 4);
    QVERIFY(decodedShown_ > 0);
    for (int shown : codesShown_)
        QVERIFY(shown > 0);
}

QTEST_MAIN(RandomEdits)
#include "randomedits.moc"
