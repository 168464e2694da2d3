// SPDX-License-Identifier: MIT
// The bar that Open shows above the input pane for a file that looks like
// UTF-8 text, on the real window with real files: which files get it, its
// place in the layout, its button that shows the file as text in
// Windows-1251 as one edit that undo takes back, and when it goes.

#include "expectedcodes.h"
#include "lines.h"
#include "modalscript.h"
#include "testmain.h"
#include "typing.h"
#include "window.h"

#include "cli/commandline.h"
#include "codepage/cp1251.h"
#include "disk/readfile.h"
#include "files/currentfilename.h"
#include "panes/inputpane.h"
#include "panes/outputpane.h"
#include "services/longwork.h"
#include "text/edithistory.h"
#include "text/textbuffer.h"
#include "text/textdocument.h"
#include "text/utf8.h"
#include "window/startup.h"
#include "window/utf8bar.h"

#include <QAction>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using Strings = std::vector<std::string>;
// QTest carries data columns in QVariant, which has to know the type before addColumn() and QFETCH
// can use it. The macro must stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Strings)

namespace {

// The expected wording in full. It is compared with the label's text, so any change of the bar's
// message has to be made here too.
const QString OfferText =
    QStringLiteral("Файл похож на текст UTF-8: его буквы показаны кодами своих байтов UTF-8.");
// Follows both forms of the message shown after the conversion, hence the space at its start.
const QString UndoText = QStringLiteral(" Ctrl+Z вернет байты файла.");

// "Привет, мир" in UTF-8 and in Windows-1251.
const QByteArray HelloUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                             "\xD0\xBC\xD0\xB8\xD1\x80";
// One byte for each character, 11 in all, where the UTF-8 form takes two for each letter and so
// has 20.
const std::string Hello1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A test without its file would only fail later in a confusing way, so a failed or short write
    // aborts the whole run and names the path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be read apart from an empty one, so a comparison with
    // expected bytes fails visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// What the input pane holds of a file's bytes: every break as CR LF.
std::string AsLoaded(QByteArray bytes)
{
    // The order matters: pairs are reduced first, then lone CRs, and only then is each LF widened.
    // Taking lone CRs first would turn one CR LF into two breaks. "a\r\nb\rc" becomes "a\nb\nc"
    // and then "a\r\nb\r\nc".
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    bytes.replace("\n", "\r\n");
    return bytes.toStdString();
}

QByteArray RandomBytes(std::size_t count, unsigned seed)
{
    // The generator's sequence is fixed by the C++ standard, so a given seed produces the same
    // bytes in every run and a failure can be repeated.
    std::mt19937 random(seed);
    QByteArray bytes(qsizetype(count), '\0');
    // Only the low eight bits of each 32-bit number are kept, so every byte value can occur, NUL
    // and other controls among them.
    for (char& b : bytes)
        b = char(random());
    return bytes;
}

// A real PNG, as Qt's encoder writes it, of a picture with some detail.
QByteArray Png()
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 0xFF));
    QByteArray bytes;
    // The buffer writes straight into the byte array, which therefore has to outlive it and holds
    // the finished image after save().
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A gzip file, made by gzip itself, of a UTF-8 text.
QByteArray Gzip(const QByteArray& text)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-9"), QStringLiteral("-c")});
    gzip.write(text);
    // gzip reads its input to the end, so the channel has to be closed. Otherwise it would wait
    // for more and waitForFinished() would run into its limit of ten seconds.
    gzip.closeWriteChannel();
    // An absent, hanging or failing gzip gives an empty array, which offer() reports as a file
    // that could not be made instead of passing it as one without an offer.
    if (!gzip.waitForFinished(10000) || gzip.exitCode() != 0)
        return {};
    return gzip.readAllStandardOutput();
}

QByteArray Utf8Of(const QString& text)
{
    return text.toUtf8();
}

// The character of every byte of Windows-1251 from the space on, in UTF-8,
// and those bytes; the controls below the space are no text.
QByteArray EveryCharacterUtf8()
{
    QString text;
    // The counter is an int because an unsigned char could never reach 0x100 and the loop would
    // not end.
    for (int b = 0x20; b < 0x100; ++b)
        text += QChar(cp1251::ToUnicode((unsigned char)b));
    return text.toUtf8();
}

std::string EveryCharacterBytes()
{
    std::string bytes;
    // Same range and same order as in EveryCharacterUtf8(), so the character at any position there
    // belongs to the byte at that position here. Both cover 0x100 - 0x20 = 224 characters.
    for (int b = 0x20; b < 0x100; ++b)
        bytes += char(b);
    return bytes;
}

// Bytes of a large file, put together at given places: the file is read and
// turned in pieces of 8 MiB, and what lies across their ends is where a turn
// could go wrong.
class LargeText {
public:
    explicit LargeText(const char* lineBreak)
        : break_(lineBreak)
    {
    }
    // Lines of Russian text, two bytes a letter, up to `size` bytes or a little less.
    LargeText& russianTo(qsizetype size)
    {
        const QByteArray line = Utf8Of(QStringLiteral("Съешь же ещё этих мягких булок")) + break_;
        while (bytes_.size() + line.size() <= size)
            bytes_ += line;
        return *this;
    }
    // Lines of "x", with `letter` at the start of every `every`th, up to `size`.
    LargeText& asciiTo(qsizetype size, const QByteArray& letter = {}, int every = 0)
    {
        for (int n = 0; bytes_.size() < size; ++n) {
            const QByteArray start = every > 0 && n % every == 0 ? letter : QByteArray();
            bytes_ += start + QByteArray(std::max<qsizetype>(0, 77 - start.size()), 'x') + break_;
        }
        return *this;
    }
    // `bytes` from byte `at`, after as many "x" as it takes to get there.
    LargeText& at(qsizetype at, const QByteArray& bytes)
    {
        bytes_ += QByteArray(std::max<qsizetype>(0, at - bytes_.size()), 'x') + bytes;
        return *this;
    }
    LargeText& then(const QByteArray& bytes)
    {
        bytes_ += bytes;
        return *this;
    }
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray break_;
    QByteArray bytes_;
};

constexpr qsizetype MiB = qsizetype(1) << 20;

// What the pane holds once a file is shown as UTF-8 text, made the plain way:
// the whole file turned at once, and its breaks then as the pane holds them.
std::string TurnedWhole(const QByteArray& bytes, int& missing)
{
    std::string turned;
    missing = int(utf8::ToSingleByte(std::string_view(bytes.constData(), std::size_t(bytes.size())),
        cp1251::UnicodeToByte(), turned));
    return TextBuffer::fromFileBytes(std::move(turned)).text();
}

void Click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Holds a drag of the file over the input pane and drops it, as a file
// manager's drag arrives at the window.
void DropFile(TForm1& form, const QString& path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    // The events go to the native window, not to the pane, so Qt itself has to find the widget
    // under the point, as it does for a real drag. That is why the point is mapped from the pane
    // to the form.
    QWindow* window = form.windowHandle();
    const QPoint at = form.Memo1->mapTo(&form, form.Memo1->rect().center());
    // Enter, move and drop have to come in this order, because Qt offers the drop to the widget
    // that accepted the drag before. sendEvent() returns after delivery, so the events and their
    // data can live on the stack.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

}  // namespace

class Utf8BarTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void offer_data();
    void offer();
    void everyWayOfOpening_data();
    void everyWayOfOpening();
    void barFitsTheLayout();
    void showsTheTextInWindows1251_data();
    void showsTheTextInWindows1251();
    void undoBringsBackTheBytes();
    void largeFileShownAndUndone_data();
    void largeFileShownAndUndone();
    void undoStepKeepsNoText_data();
    void undoStepKeepsNoText();
    void cancelHalfWayChangesNothing_data();
    void cancelHalfWayChangesNothing();
    void saveWritesTheCodesOfTheText();
    void barGoes_data();
    void barGoes();
    void failedOpenKeepsTheBar();
    void changedOrGoneFile_data();
    void changedOrGoneFile();

private:
    // The directory is new for each test, so a name that was not written there can serve as a
    // missing file.
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Opens the file as a drop or the command line does.
    void open(const QString& file) { form_->OpenFile(QFile::encodeName(file)); }
    Utf8Bar& bar() { return *form_->utf8Bar(); }
    // isVisible() is false also when a parent is hidden, so a true result means that the bar is
    // really on show in the window.
    bool barShown() { return form_->utf8Bar()->isVisible(); }

    Form form_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void Utf8BarTest::init()
{
    // The current file name is a global and outlives the window. Left alone, the name from one
    // test would still be set when the next one starts.
    files::CurrentFileName.clear();
    dir_ = std::make_unique<QTemporaryDir>();
    form_ = MakeForm();
}

void Utf8BarTest::cleanup()
{
    // The window goes first, so that it is no longer there when the directory with its files is
    // deleted.
    form_.reset();
    dir_.reset();
}

// Rows with true are valid UTF-8 with something beyond ASCII in it, be it one sign or a byte-order
// mark. Rows with false are plain ASCII, broken UTF-8, text with control bytes such as NUL or
// escape, and binary data.
void Utf8BarTest::offer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("offered");
    // Mixes LF, CR LF and a tab, so that none of these keeps a text from being offered. The gzip
    // row further down compresses the same text.
    const QByteArray cyrillic = HelloUtf8 + "\n" + HelloUtf8 + "\r\n\tконец\n";
    QTest::newRow("UTF-8 with Cyrillic") << cyrillic << true;
    QTest::newRow("UTF-8 with one euro sign") << QByteArray("price: 5 \xE2\x82\xAC\n") << true;
    QTest::newRow("byte-order mark and ASCII") << QByteArray("\xEF\xBB\xBFHello\r\n") << true;
    QTest::newRow("UTF-8 with a form feed and CR") << Utf8Of("страница\f\rвторая") << true;
    QTest::newRow("only ASCII") << QByteArray("Hello, world\r\n\tsecond line\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("Windows-1251 Cyrillic")
        << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0\r\n\xC0\xC1\xC2\r\n") << false;
    // Two bytes are the hard case for telling the encodings apart. C4 would start a two-byte
    // character, but E0 is no continuation byte (80 to BF), so this is not UTF-8.
    QTest::newRow("Windows-1251 Cyrillic, one word") << QByteArray("\xC4\xE0") << false;
    QTest::newRow("UTF-8 with a NUL") << Utf8Of("текст") + QByteArray(1, '\0') + "x" << false;
    QTest::newRow("UTF-8 with an escape") << Utf8Of("\x1B[1mжирный\x1B[0m") << false;
    // The last letter is D1 80. Without its last byte, a lead byte stands alone at the end of the
    // file.
    QTest::newRow("UTF-8 cut off at the end") << HelloUtf8.left(HelloUtf8.size() - 1) << false;
    // C0 AF would be a two-byte spelling of "/", which UTF-8 forbids: a character must have its
    // shortest form.
    QTest::newRow("overlong form") << QByteArray("\xC0\xAF etc") << false;
    QTest::newRow("random bytes, 100") << RandomBytes(100, 1) << false;
    QTest::newRow("random bytes, 4 MiB") << RandomBytes(4 << 20, 2) << false;
    QTest::newRow("PNG") << Png() << false;
    QTest::newRow("gzip of a UTF-8 text") << Gzip(cyrillic.repeated(50)) << false;
    // Programs found on the machine serve as real binary files. One that is absent or unreadable
    // just adds no row, so the number of rows can differ between systems.
    for (const char* binary : {"/bin/ls", "/bin/sh", "/usr/bin/gzip"}) {
        QFile file(QString::fromLatin1(binary));
        if (file.open(QIODevice::ReadOnly))
            QTest::newRow(binary) << file.readAll() << false;
    }
}

void Utf8BarTest::offer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, offered);
    // Png() and Gzip() give an empty array when they fail, and an empty file is not offered
    // either. Without this check, their rows would pass without testing anything.
    if (QByteArray(QTest::currentDataTag()) != "empty")
        QVERIFY2(!bytes.isEmpty(), "the file could not be made");
    const QString file = path("file");
    WriteFile(file, bytes);
    open(file);
    QCOMPARE(form_->windowTitle(), file);
    // Loaded as its bytes, offered or not.
    QVERIFY(form_->Memo1->bytes() == AsLoaded(bytes));
    // The bar is checked for both outcomes, but its texts and buttons only where it is offered,
    // since they mean nothing while it is hidden.
    QCOMPARE(barShown(), offered);
    if (offered) {
        QCOMPARE(bar().message()->text(), OfferText);
        QVERIFY(bar().showButton()->isVisible());
        QCOMPARE(bar().showButton()->text(), QStringLiteral("Показать как текст UTF-8"));
        QVERIFY(bar().closeButton()->isVisible());
    }
    // Opening and offering must leave the file on disk as it was.
    QCOMPARE(ReadFile(file), bytes);
}

void Utf8BarTest::everyWayOfOpening_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("menu") << "menu";
    QTest::newRow("drop") << "drop";
    QTest::newRow("command line") << "command line";
}

void Utf8BarTest::everyWayOfOpening()
{
    QFETCH(QString, way);
    const QString file = path("привет.txt");
    WriteFile(file, HelloUtf8 + "\n");
    // Holds a second window for the command line row alone. The other two rows use the fixture's
    // window, and the pointer below names whichever one the checks apply to.
    std::unique_ptr<TForm1> started;
    TForm1* window = form_.get();
    if (way == "menu") {
        // The script gets its answer before the action is triggered, because a modal dialog runs
        // its own event loop and would hold up the lines after trigger().
        ModalScript script(window);
        script.acceptFile(file);
        window->N4->trigger();
        QVERIFY2(script.waitFinished(), qPrintable(script.problems()));
        QVERIFY(script.messages.isEmpty());
    } else if (way == "drop") {
        DropFile(*window, file);
    } else {
        // The same path is given in two forms: as bytes in the file system's encoding and as a
        // QString. The Cyrillic file name makes a mistake between them show.
        CommandLine command;
        command.localFile = QFile::encodeName(file);
        command.file = file;
        started = StartMainWindow(command);
        window = started.get();
    }
    // Polled, because not every way has to be finished with loading when its call returns. The
    // title becomes the path once the file is open, so the bar is looked at after that.
    QTRY_COMPARE(window->windowTitle(), file);
    QVERIFY(window->utf8Bar()->isVisible());
    QCOMPARE(window->utf8Bar()->message()->text(), OfferText);
    // The second window is destroyed when this function returns. Form1 is set to the fixture's
    // window first, so the global does not point to a dead one.
    if (started)
        Form1 = form_.get();
}

void Utf8BarTest::barFitsTheLayout()
{
    // The places are noted before the bar exists on screen, so the input pane can be compared with
    // where it really was.
    const QRect memo2 = form_->Memo2->geometry();
    const QRect memo1 = form_->Memo1->geometry();
    QCOMPARE(memo2, QRect(0, 0, 594, 321));
    const QString file = path("text.txt");
    // Forty lines are more than the shortened output pane can show at once, which the scroll bar
    // check further down depends on.
    WriteFile(file, (HelloUtf8 + "\n").repeated(40));
    open(file);
    QVERIFY(barShown());
    // The bar takes the foot of the output pane, which gets shorter; the
    // input pane stays where it was.
    QCOMPARE(bar().geometry(), QRect(0, 321 - Utf8Bar::Height, 594, Utf8Bar::Height));
    // The pane gives up exactly the height of the bar, so the two together still fill the 321
    // pixels.
    QCOMPARE(form_->Memo2->geometry(), QRect(0, 0, 594, 321 - Utf8Bar::Height));
    QCOMPARE(form_->Memo1->geometry(), memo1);
    // Its texts fit: the message in its lines, each caption on its button.
    for (QPushButton* button : {bar().showButton(), bar().closeButton()}) {
        // A button narrower than its size hint would cut its caption.
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
        QVERIFY(bar().rect().contains(button->geometry()));
    }
    const QLabel* message = bar().message();
    // heightForWidth() is the height the wrapped message needs at the label's real width. If that
    // is more than the label has, the last line would be cut off.
    QVERIFY(message->heightForWidth(message->width()) <= message->height());
    QVERIFY(message->geometry().right() < bar().showButton()->geometry().left());
    // Drawn in its own colours, black on pale yellow, not the window's blue.
    const QImage shot = form_->grab().toImage();
    // Two pixels from the left edge and halfway down, the point lies in the margin, clear of the
    // text. It is mapped to the form because the picture is of the whole form.
    const QPoint inBar = bar().mapTo(form_.get(), QPoint(2, Utf8Bar::Height / 2));
    QCOMPARE(shot.pixelColor(inBar), QColor(0xFF, 0xFF, 0xE1));
    // The output pane still shows every line: its last one scrolls into sight.
    QVERIFY(form_->Memo2->verticalScrollBar()->maximum() > 0);

    // Maximised, the bar spans the width with the panes.
    form_->showMaximized();
    QTRY_VERIFY(form_->Memo1->width() > 594);
    QCOMPARE(bar().width(), form_->Memo1->width());
    // bottom() is the last row inside, so 320 means the bar still ends at 321 although the window
    // is now taller.
    QCOMPARE(bar().geometry().bottom(), 320);
    // The last column of the bar is width - 1, so this leaves a margin of four pixels to the right
    // of the close button, and the button follows the edge as the bar widens.
    QCOMPARE(bar().closeButton()->geometry().right(), bar().width() - 5);
    form_->showNormal();
}

void Utf8BarTest::showsTheTextInWindows1251_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Strings>("lines");
    // The count of characters without a code in Windows-1251. It decides which message the test
    // expects, and each of them appears as "?" in the expected lines.
    QTest::addColumn<int>("missing");
    // The break at the end of the file closes the line and does not add an empty one, so one line
    // is expected.
    QTest::newRow("Cyrillic") << HelloUtf8 + "\n" << Strings {Hello1251} << 0;
    // The mark is dropped without being counted: it is neither shown as "?" nor mentioned in the
    // message.
    QTest::newRow("byte-order mark dropped")
        << "\xEF\xBB\xBF" + HelloUtf8 + "\r\nEnd" << Strings {Hello1251, "End"} << 0;
    // Ё ё € … № « » — and ä and an emoji, which Windows-1251 lacks.
    QTest::newRow("signs, and two characters without a code")
        << Utf8Of(QStringLiteral("Ёё €…№ «ä» \U0001F600!\rx"))
        << Strings {"\xA8\xB8 \x88\x85\xB9 \xAB?\xBB ?!", "x"} << 2;
    QTest::newRow("every character of Windows-1251")
        << EveryCharacterUtf8() << Strings {EveryCharacterBytes()} << 0;
    QTest::newRow("tab and form feed stay")
        << Utf8Of(QStringLiteral("\tЖ\f")) << Strings {"\t\xC6\f"} << 0;
}

void Utf8BarTest::showsTheTextInWindows1251()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Strings, lines);
    QFETCH(int, missing);
    const QString file = path("text.txt");
    WriteFile(file, bytes);
    open(file);
    QVERIFY(barShown());
    // Attached after the file is open, so loading is not counted. A single signal for the click
    // shows that the whole text was exchanged as one edit, however many lines it has.
    QSignalSpy changed(form_->Memo1, &InputPane::changed);
    Click(bar().showButton());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(Shown(ReadLines(form_->Memo1->lines())), Shown(lines));
    // The output pane follows, as after any edit.
    QCOMPARE(Shown(ReadLines(form_->Memo2->lines())), Shown(ExpectedCodes(*form_)));
    // With nothing missing, the sentence about lost characters is left out altogether instead of
    // naming a count of 0. The plus binds more tightly than the conditional, so each branch adds
    // the hint about undo for itself.
    const QString said = missing == 0
        ? QStringLiteral("Текст UTF-8 показан в кодах Windows-1251.") + UndoText
        : QStringLiteral("Текст UTF-8 показан в кодах Windows-1251. Символов без кода "
                         "Windows-1251: %1, они стали \"?\".")
                .arg(missing)
            + UndoText;
    QCOMPARE(bar().message()->text(), said);
    QVERIFY(barShown());
    // There is nothing left to convert, so the button goes while the bar stays to report the
    // result.
    QVERIFY(!bar().showButton()->isVisible());
    const QLabel* message = bar().message();
    // The message is now longer than the offer, above all with the count in it, so its fit is
    // measured again.
    QVERIFY(message->heightForWidth(message->width()) <= message->height());
    QCOMPARE(form_->windowTitle(), file);
    QCOMPARE(ReadFile(file), bytes);
}

void Utf8BarTest::undoBringsBackTheBytes()
{
    const QString file = path("text.txt");
    // Contains each thing that undo has to restore: the byte-order mark that the conversion drops,
    // two-byte letters and the three-byte euro sign, which becomes the single byte 88.
    const QByteArray bytes = "\xEF\xBB\xBF" + HelloUtf8 + "\n\xE2\x82\xAC 5\n";
    WriteFile(file, bytes);
    open(file);
    Click(bar().showButton());
    QCOMPARE(Shown(ReadLines(form_->Memo1->lines())), Shown({Hello1251, "\x88 5"}));
    // The click was on the bar's button, but the user's next Ctrl+Z has to reach the input pane.
    // keyClick() below sends the key to the pane directly and would not notice a wrong focus.
    QVERIFY(form_->Memo1->hasFocus());
    QVERIFY(barShown());
    QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
    // The bytes are compared, not the lines, so the mark at the start and the breaks have to
    // return as well.
    QCOMPARE(form_->Memo1->bytes(), AsLoaded(bytes));
    // What the bar said is no longer so.
    QVERIFY(!barShown());
    QCOMPARE(Shown(ReadLines(form_->Memo2->lines())), Shown(ExpectedCodes(*form_)));
    // One step: a second undo has nothing more to take back.
    QVERIFY(!form_->Memo1->isUndoAvailable());
    // Redo brings the whole text back in one step too, so the conversion is a single entry in both
    // directions.
    form_->Memo1->redo();
    QCOMPARE(Shown(ReadLines(form_->Memo1->lines())), Shown({Hello1251, "\x88 5"}));
    QCOMPARE(ReadFile(file), bytes);
}

void Utf8BarTest::largeFileShownAndUndone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("editedFirst");
    const QByteArray mark = "\xEF\xBB\xBF";
    const QByteArray letter = "\xD0\x96";  // Ж
    const QByteArray emoji = "\xF0\x9F\x98\x80";  // none in Windows-1251
    // A letter across the end of the first piece, a mark at the start of
    // the third: a character the text holds, which only the start drops.
    for (const char* lineBreak : {"\n", "\r\n"}) {
        QTest::newRow(
            qPrintable(QStringLiteral("Russian, breaks %1").arg(lineBreak[1] ? "CR LF" : "LF")))
            << LargeText(lineBreak)
                   .then(mark)
                   .russianTo(8 * MiB - 100)
                   .at(8 * MiB - 1, letter)
                   .russianTo(16 * MiB - 100)
                   .at(16 * MiB, mark + letter + "\n")
                   .russianTo(17 * MiB)
                   .then(emoji)
                   .bytes()
            << false;
    }
    // ASCII but for a few letters: a run of them across the end of a piece,
    // a mark inside, a sign without a code at the end.
    const QByteArray few = LargeText("\n")
                               .then(mark)
                               .asciiTo(3 * MiB, letter, 20000)
                               .at(8 * MiB - 3, letter + letter + letter)
                               .then("\n")
                               .at(12 * MiB, mark)
                               .asciiTo(13 * MiB)
                               .then(emoji)
                               .bytes();
    QTest::newRow("ASCII but a few letters") << few << false;
    QTest::newRow("ASCII but a few letters, edited while offered") << few << true;
    QByteArray fewCrLf = few;
    fewCrLf.replace("\n", "\r\n");
    QTest::newRow("ASCII but a few letters, breaks CR LF") << fewCrLf << false;
    QTest::newRow("ASCII and a letter in every line")
        << LargeText("\n").asciiTo(2 * MiB, letter, 1).then(emoji).bytes() << false;
}

// However the file is read and turned, the pane shows what turning it all
// at once shows, and undo gives back exactly what the pane held before.
void Utf8BarTest::largeFileShownAndUndone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, editedFirst);
    const QString file = path("large.txt");
    WriteFile(file, bytes);
    open(file);
    QVERIFY(barShown());
    std::string before = AsLoaded(bytes);
    if (editedFirst) {
        // A byte of the same size: the pane's bytes are no longer the file's.
        form_->Memo1->setSelection(10, 11);
        Type(form_->Memo1, QStringLiteral("q"));
        before[10] = 'q';
    }
    form_->Memo1->setSelection(5, 9);
    int missing = 0;
    const std::string turned = TurnedWhole(bytes, missing);
    QVERIFY(missing > 0);
    Click(bar().showButton());
    QVERIFY(form_->Memo1->textBuffer().equals(turned));
    QCOMPARE(bar().message()->text(),
        QStringLiteral("Текст UTF-8 показан в кодах Windows-1251. Символов без кода "
                       "Windows-1251: %1, они стали \"?\".")
                .arg(missing)
            + UndoText);
    QCOMPARE(form_->Memo1->caretPosition(), Position(0));
    QCOMPARE(form_->Memo1->anchorPosition(), Position(0));
    QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form_->Memo1->bytes() == before);
    QCOMPARE(form_->Memo1->caretPosition(), Position(9));
    QCOMPARE(form_->Memo1->anchorPosition(), Position(5));
    QVERIFY(!barShown());
    QCOMPARE(form_->Memo1->isUndoAvailable(), editedFirst);
    form_->Memo1->redo();
    QVERIFY(form_->Memo1->textBuffer().equals(turned));
    QVERIFY(ReadFile(file) == bytes);
}

void Utf8BarTest::undoStepKeepsNoText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("edit");  // before the show: "", "taken back" or "kept"
    QTest::addColumn<QString>("step");  // "in place", "whole" or "places"
    const QByteArray russian =
        Utf8Of(QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю.\n"))
            .repeated(2000);
    const QByteArray letter = "\xD0\x96";  // Ж
    const QByteArray umlauts = QByteArray("\xC3\xA4").repeated(65536);  // ä, none in Windows-1251
    QTest::newRow("Russian") << russian << ""
                             << "in place";
    QTest::newRow("ASCII and a letter in every line")
        << LargeText("\n").asciiTo(2 * MiB, letter, 1).bytes() << ""
        << "in place";
    QTest::newRow("byte-order mark at the start") << "\xEF\xBB\xBF" + russian << ""
                                                  << "in place";
    QTest::newRow("characters with no code in Windows-1251")
        << Utf8Of(QStringLiteral("ä 中文 \U0001F600 € Ё\n")).repeated(500) << ""
        << "in place";
    QByteArray crLf = russian;
    crLf.replace("\n", "\r\n");
    QTest::newRow("breaks CR LF") << crLf << ""
                                  << "in place";
    QTest::newRow("lone CR breaks") << Utf8Of(QStringLiteral("а\rб\r\rв\n\r")) << ""
                                    << "in place";
    QTest::newRow("as many kept characters as the step keeps") << umlauts << ""
                                                               << "in place";
    QTest::newRow("one kept character more") << umlauts + "\xC3\xA4"
                                             << ""
                                             << "whole";
    QTest::newRow("edited while offered, the edit taken back") << russian << "taken back"
                                                               << "in place";
    QTest::newRow("breaks CR LF, edited while offered, the edit taken back") << crLf << "taken back"
                                                                             << "in place";
    // The file is looked at in pieces of 8 MiB: a break across their end.
    for (const char* across : {"\r\n", "\r"}) {
        QTest::newRow(
            qPrintable(QStringLiteral("%1 across the end of a piece, edited and taken back")
                           .arg(across[1] ? "CR LF" : "a lone CR")))
            << LargeText("\r\n")
                   .russianTo(8 * MiB - 100)
                   .at(8 * MiB - 1, across)
                   .then("x")
                   .russianTo(9 * MiB)
                   .bytes()
            << "taken back"
            << "in place";
    }
    QTest::newRow("edited while offered") << russian << "kept"
                                          << "whole";
    QTest::newRow("ASCII but a few letters")
        << LargeText("\n").asciiTo(2 * MiB, letter, 20000).bytes() << ""
        << "places";
}

// The text shown and taken back, made again and taken back again, each
// time as turning the file whole makes it and as the pane held it; the step
// holds the other text only where it cannot be turned where it lies.
void Utf8BarTest::undoStepKeepsNoText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, edit);
    QFETCH(QString, step);
    const QString file = path("text.txt");
    WriteFile(file, bytes);
    open(file);
    QVERIFY(barShown());
    InputPane* pane = form_->Memo1;
    std::string before = AsLoaded(bytes);
    if (!edit.isEmpty()) {
        pane->setSelection(3, 4);
        Type(pane, QStringLiteral("q"));
        if (edit == "taken back")
            QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
        else
            before[3] = 'q';
        QVERIFY(pane->bytes() == before);
        QVERIFY(barShown());
    }
    int missing = 0;
    const std::string turned = TurnedWhole(bytes, missing);
    Click(bar().showButton());
    QVERIFY(pane->textBuffer().equals(turned));
    QVERIFY(bar().message()->text().contains(missing > 0 ? QString::number(missing) : "UTF-8"));
    const EditHistory& history = form_->inputText().history();
    const auto kind = [](const EditHistory::Step* made) {
        return !made                                       ? QStringLiteral("none")
            : made->rewrite                                ? QStringLiteral("in place")
            : made->whole                                  ? QStringLiteral("whole")
            : made->withPrevious || !made->removed.empty() ? QStringLiteral("places")
                                                           : QStringLiteral("other");
    };
    QCOMPARE(kind(history.nextUndo()), step);
    const bool small = bytes.size() < 64 << 10;
    if (small)
        QCOMPARE(Shown(ReadLines(form_->Memo2->lines())), Shown(ExpectedCodes(*form_)));
    for (int round = 0; round < 2; ++round) {
        QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(pane->bytes() == before);
        QCOMPARE(pane->isUndoAvailable(), edit == "kept");
        QCOMPARE(kind(history.nextRedo()), step == "places" ? "places" : step);
        if (small)
            QCOMPARE(Shown(ReadLines(form_->Memo2->lines())), Shown(ExpectedCodes(*form_)));
        QTest::keyClick(pane, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(pane->textBuffer().equals(turned));
        QCOMPARE(pane->document().lineCount(),
            TextBuffer::fromFileBytes(std::string(turned)).lineCount()
                - (turned.ends_with('\n') ? 1 : 0));
    }
    // And the pane edits on from the text made again.
    pane->setSelection(0, 0);
    Type(pane, QStringLiteral("z"));
    QVERIFY(pane->textBuffer().equals("z" + turned));
    QVERIFY(ReadFile(file) == bytes);
}

void Utf8BarTest::cancelHalfWayChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("held as loaded, turned where it lies") << "in place";
    QTest::newRow("edited while offered, read from the file") << "read";
}

// The text held is looked at, or the file read and turned, piece by piece;
// a cancel between two pieces leaves the pane, its history and the offer as
// they were.
void Utf8BarTest::cancelHalfWayChangesNothing()
{
    QFETCH(QString, how);
    const QString file = path("large.txt");
    const QByteArray bytes = LargeText("\n").russianTo(5 * 8 * MiB).bytes();
    WriteFile(file, bytes);
    open(file);
    QVERIFY(barShown());
    std::string before = AsLoaded(bytes);
    if (how == "read") {
        form_->Memo1->setSelection(10, 11);
        Type(form_->Memo1, QStringLiteral("q"));
        before[10] = 'q';
    }
    disk::SetReadPauseForTests(150);
    // The text's parts are looked at side by side on the cores: a pause each
    // that outlasts the progress window's delay several times over, so that
    // the cancel comes before the last part however busy the machine.
    Utf8Bar::SetTurnPauseForTests(1000);
    const auto noPause = qScopeGuard([] {
        disk::SetReadPauseForTests(0);
        Utf8Bar::SetTurnPauseForTests(0);
    });
    bool clicked = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = LongWorkWindow();
        if (!window || clicked || window->findChild<QProgressBar*>()->value() == 0)
            return;
        QTest::mouseClick(
            window->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
        clicked = true;
    });
    poll.start(30);
    Click(bar().showButton());
    poll.stop();
    QVERIFY(clicked);
    QVERIFY(form_->Memo1->bytes() == before);
    QCOMPARE(form_->Memo1->isUndoAvailable(), how == "read");
    QVERIFY(barShown());
    QVERIFY(bar().showButton()->isVisible());
    QCOMPARE(bar().message()->text(), OfferText);
}

void Utf8BarTest::saveWritesTheCodesOfTheText()
{
    const QString file = path("text.txt");
    WriteFile(file, HelloUtf8 + "\n");
    open(file);
    Click(bar().showButton());
    ModalScript script(form_.get());
    // Two answers are queued in the order they are needed: a name for the file dialog, then a
    // reply to the message that follows.
    script.acceptFile(path("codes")).answerMessage();
    form_->N5->trigger();  // the title is no ".ASCII" file, so Save asks for a name
    QVERIFY2(script.waitFinished(), qPrintable(script.problems()));
    // The name was given as "codes" and the file is called codes.ASCII, so the ending was added.
    // It holds the decimal codes of the Windows-1251 bytes, such as 207 for CF, and not those of
    // the UTF-8 bytes.
    QCOMPARE(ReadFile(path("codes.ASCII")),
        QByteArray(" 207 240 232 226 229 242 44 32 236 232 240\r\n"));
    // The file the text came from is not the one that was saved, so it must still be UTF-8.
    QCOMPARE(ReadFile(file), HelloUtf8 + "\n");
}

void Utf8BarTest::barGoes_data()
{
    // The words in this column select the branch in barGoes(). A word not named there falls into
    // the last branch, which opens another file.
    QTest::addColumn<QString>("how");
    QTest::newRow("its close button") << "close";
    QTest::newRow("its close button, after the text is shown") << "close after show";
    QTest::newRow("New") << "new";
    QTest::newRow("Open of an ASCII file") << "open";
    QTest::newRow("an edit after the text is shown") << "edit after show";
    QTest::newRow("an edit while offered") << "edit";
}

void Utf8BarTest::barGoes()
{
    QFETCH(QString, how);
    const QString file = path("text.txt");
    WriteFile(file, HelloUtf8);
    open(file);
    QVERIFY(barShown());
    if (how == "close") {
        Click(bar().closeButton());
    } else if (how == "close after show") {
        // Closing the bar after the conversion takes away only the message; the converted text
        // stays in the pane.
        Click(bar().showButton());
        Click(bar().closeButton());
        QCOMPARE(Shown(ReadLines(form_->Memo1->lines())), Shown({Hello1251}));
    } else if (how == "edit after show") {
        Click(bar().showButton());
        QVERIFY(barShown());
        Type(form_->Memo1, QStringLiteral("ж"));
        // The typed letter, byte E6, stands before the text, which shows that the cursor is at the
        // start after the conversion.
        QCOMPARE(Shown(ReadLines(form_->Memo1->lines())), Shown({"\xE6" + Hello1251}));
    } else if (how == "edit") {
        // The offer stays while the user edits the bytes; only its own
        // result goes with the next edit.
        Type(form_->Memo1, QStringLiteral("x"));
        QVERIFY(barShown());
        // An edit does not remove the offer, so this branch closes the bar itself. The checks
        // after the branches, shared by all rows, can then hold here as well.
        Click(bar().closeButton());
    } else if (how == "new") {
        form_->N9->trigger();
        QCOMPARE(form_->Memo1->lines().count(), 0);
    } else {
        // The second file is plain ASCII and gets no offer, so opening it has to take away the bar
        // that belonged to the first.
        const QString ascii = path("plain.txt");
        WriteFile(ascii, "plain\n");
        open(ascii);
        QCOMPARE(form_->windowTitle(), ascii);
    }
    QVERIFY(!barShown());
    // The output pane gets back the height it had given to the bar.
    QCOMPARE(form_->Memo2->geometry(), QRect(0, 0, 594, 321));
    // And it comes again with the next UTF-8 file.
    open(file);
    QVERIFY(barShown());
    // Some rows hid this button by showing the text, so a new offer has to bring it back together
    // with the first message.
    QVERIFY(bar().showButton()->isVisible());
    QCOMPARE(bar().message()->text(), OfferText);
}

void Utf8BarTest::failedOpenKeepsTheBar()
{
    const QString file = path("text.txt");
    WriteFile(file, HelloUtf8);
    open(file);
    ModalScript script(form_.get());
    // The error message is modal, so its answer has to be ready before the missing file is opened.
    script.answerMessage();
    open(path("missing.txt"));
    QVERIFY2(script.waitFinished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(),
        QStringList {QStringLiteral("Ошибка доступа к файлу ") + path("missing.txt")});
    // The pane still holds the UTF-8 file, and the bar still speaks of it.
    QCOMPARE(form_->windowTitle(), file);
    QVERIFY(barShown());
    // The button must still work with the file that was opened successfully and not with the name
    // that failed.
    Click(bar().showButton());
    QCOMPARE(Shown(ReadLines(form_->Memo1->lines())), Shown({Hello1251}));
}

void Utf8BarTest::changedOrGoneFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    const QString changed = QStringLiteral("Файл изменился после открытия, его текст не показан: ");
    QTest::newRow("rewritten") << "rewrite" << changed;
    // As cp -p and touch -r do: only the change time, which nobody can set,
    // still tells.
    QTest::newRow("rewritten, its time set back") << "rewrite back" << changed;
    QTest::newRow("replaced by another file") << "replace" << changed;
    QTest::newRow("grown") << "append" << changed;
    QTest::newRow("gone") << "remove" << QStringLiteral("Файл больше не удается прочитать: ");
}

void Utf8BarTest::changedOrGoneFile()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    const QString file = path("text.txt");
    const QByteArray bytes = HelloUtf8 + "\n";
    WriteFile(file, bytes);
    open(file);
    QVERIFY(barShown());
    const std::string before = form_->Memo1->bytes();
    if (change.startsWith("rewrite")) {
        // The same size, other letters, and a later time or, to the
        // nanosecond, the old one.
        struct stat old { };
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &old), 0);
        QByteArray other = bytes;
        other.replace("\xD0\x9F", "\xD0\x96");
        WriteFile(file, other);
        timespec times[2] = {old.st_atim, old.st_mtim};
        if (change == "rewrite")
            times[1].tv_sec += 5;
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    } else if (change == "replace") {
        WriteFile(path("new.txt"), bytes);
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(path("new.txt"), file));
    } else if (change == "append") {
        QFile grow(file);
        QVERIFY(grow.open(QIODevice::Append));
        grow.write("\xD0\x96\n");
    } else {
        QVERIFY(QFile::remove(file));
    }
    ModalScript script(form_.get());
    script.answerMessage();
    Click(bar().showButton());
    QVERIFY2(script.waitFinished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList {message + file});
    QCOMPARE(form_->Memo1->bytes(), before);
    QVERIFY(!form_->Memo1->isUndoAvailable());
    QVERIFY(!barShown());
    QCOMPARE(form_->windowTitle(), file);
}

CHARCODES_TEST_MAIN(Utf8BarTest)
#include "tst_utf8bar.moc"
