// SPDX-License-Identifier: MIT
// Time from a keystroke at the end of the input pane to the repainted output
// pane, on the real window, with 10 KB, 1 MB and 10 MB of input in lines of
// about 80 bytes, in each radix. Beside it, in the same run, the same keystroke into a
// plain QPlainTextEdit whose codes are rebuilt into another one by
// setPlainText: what showing the codes as a text document costs.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "bench/timing.h"
#include "codepage/cp1251.h"
#include "convert/convert.h"
#include "disk/readfile.h"
#include "helpers.h"
#include "services/errorreport.h"
#include "window/Unit1.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Lines of 60-100 bytes of Latin and Cyrillic letters, digits and spaces.
std::string MakeText(std::size_t bytes)
{
    std::mt19937 random(1251);
    std::uniform_int_distribution<int> length(60, 100);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> latin('a', 'z');
    std::uniform_int_distribution<int> cyrillic(0xC0, 0xFF);
    std::string text;
    text.reserve(bytes + 128);
    while (text.size() < bytes) {
        const int n = length(random);
        for (int i = 0; i < n; ++i) {
            const int kind = pick(random);
            text += kind == 0 ? ' ' : char(kind == 1 ? latin(random) : cyrillic(random));
        }
        text += "\r\n";
    }
    return text;
}

// The text as a plain QPlainTextEdit holds it: its lines in pane form, each
// ended by "\n" (the pane form alone would show the breaks as symbols).
QString PlainText(const std::string& text)
{
    QString plain;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        plain += cp1251::ToPane(std::string_view(text).substr(start, end - start));
        plain += u'\n';
        start = end + 2;
    }
    return plain;
}

// One keystroke and its undoing, alternately, so the text keeps its size.
void Keystroke(QWidget* input, int i)
{
    if (i % 2 == 0)
        QTest::keyClick(input, Qt::Key_A);
    else
        QTest::keyClick(input, Qt::Key_Backspace);
}

// The caret to the end of the text, by the keys a user presses.
void PlaceCursorAtEnd(QWidget* pane)
{
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
}

Times TimeWindow(TForm1& form, int keystrokes)
{
    std::vector<double> ms;
    PlaceCursorAtEnd(form.Memo1);
    QCoreApplication::processEvents();
    for (int i = 0; i < keystrokes; ++i) {
        QElapsedTimer clock;
        clock.start();
        Keystroke(form.Memo1, i);
        form.Memo2->viewport()->repaint();
        QCoreApplication::processEvents();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    return Summary(ms);
}

// The reference: every change re-encodes the whole input and rebuilds the
// output document.
class PlainReference : public QObject {
public:
    PlainReference(const std::string& text, convert::Radix radix)
        : radix_(radix)
    {
        input.resize(594, 150);
        output.resize(594, 321);
        output.setReadOnly(true);
        input.setLineWrapMode(QPlainTextEdit::NoWrap);
        output.setLineWrapMode(QPlainTextEdit::NoWrap);
        input.setPlainText(PlainText(text));
        input.move(0, 330);
        input.show();
        output.show();
        connect(&input, &QPlainTextEdit::textChanged, this, &PlainReference::encode);
        encode();
    }

    Times time(int keystrokes)
    {
        std::vector<double> ms;
        PlaceCursorAtEnd(&input);
        QCoreApplication::processEvents();
        for (int i = 0; i < keystrokes; ++i) {
            QElapsedTimer clock;
            clock.start();
            Keystroke(&input, i);
            output.viewport()->repaint();
            QCoreApplication::processEvents();
            ms.push_back(clock.nsecsElapsed() / 1e6);
        }
        return Summary(ms);
    }

    QPlainTextEdit input;
    QPlainTextEdit output;

private:
    void encode()
    {
        std::string codes;
        for (QTextBlock block = input.document()->begin(); block.isValid(); block = block.next()) {
            convert::EncodeLine(cp1251::FromPane(block.text()), radix_, codes);
            codes += '\n';
        }
        // Codes are digits and spaces only: the real mapping keeps "\n".
        output.setPlainText(cp1251::Decode(codes));
    }

    convert::Radix radix_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir folder;

    struct Size {
        const char* name;
        std::size_t bytes;
        int keystrokes;
        int referenceKeystrokes;
        double target;
    };
    const Size sizes[] = {{"10 KB", 10 << 10, 200, 100, 16}, {"1 MB", 1 << 20, 100, 10, 16},
        {"10 MB", 10 << 20, 60, 3, 50}};
    const convert::Radix radixes[] = {
        convert::Radix::Dec, convert::Radix::Hex, convert::Radix::Bin};

    std::printf("keystroke to repainted output pane, ms (median / worst)\n");
    std::printf("%-6s %-4s %18s %20s %8s %7s\n", "input", "base", "window", "setPlainText ref",
        "ref/win", "target");
    bool allMet = true;
    for (const Size& size : sizes) {
        const std::string text = MakeText(size.bytes);
        const QString path = folder.filePath("input.txt");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
            return 2;
        file.close();

        TForm1 form;
        Form1 = &form;
        form.show();
        form.Memo1->LoadFromFile(disk::ReadText(path));
        form.Memo1->setFocus();
        for (convert::Radix radix : radixes) {
            QRadioButton* button = radix == convert::Radix::Dec ? form.RadioButton1
                : radix == convert::Radix::Hex                  ? form.RadioButton2
                                                                : form.RadioButton3;
            button->setChecked(true);
            const Times window = TimeWindow(form, size.keystrokes);
            Times reference;
            {
                PlainReference plain(text, radix);
                reference = plain.time(size.referenceKeystrokes);
            }
            const bool met = window.median < size.target;
            allMet = allMet && met;
            std::printf("%-6s %-4s %8.3f / %7.3f %9.2f / %8.2f %8.0fx %4s %s\n", size.name,
                RadixName(radix), window.median, window.worst, reference.median, reference.worst,
                reference.median / window.median, met ? "met" : "MISS",
                size.target == 16 ? "<16" : "<50");
            std::fflush(stdout);
        }
        Form1 = nullptr;
    }
    std::printf(allMet ? "every target met\n" : "a target was missed\n");
    return 0;
}
