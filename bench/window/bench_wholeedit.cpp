// SPDX-License-Identifier: MIT
// Memory of the edits that replace a whole text, on the real window: a file
// of MB megabytes in 80-byte lines is opened as a user opens it, then
// Ctrl+A, Return and Ctrl+Z; then the UTF-8 bar's "Показать как текст
// UTF-8" is clicked, Ctrl+Z takes it back and Ctrl+Y makes it again. For
// each step, the peak resident memory it added over what the window held
// before it, and the whole peak as a ratio to the file's size: the text once, plus the
// program itself, is the floor.
//
//   bench_wholeedit [MB [russian|ascii|mixed]]   (default 500, all three)
//
// "russian": Russian UTF-8 text, two bytes a letter. "ascii": ASCII but
// for one Russian letter, so that the bar is offered (a file of ASCII alone
// reads the same either way and is not). "mixed": ASCII with one Russian
// letter a line, whose text in Windows-1251 is nearly as large as the file.
// Each file is measured in a process of its own, so that none inherits what
// another left resident; one named alone is measured in this process, for a
// profiler to follow.
//
// The peak is read from /proc/self/status (VmHWM) after resetting it
// through /proc/self/clear_refs before each step; the wall time of each step
// beside it. Offscreen unless QT_QPA_PLATFORM says otherwise.

#include "panes/inputpane.h"
#include "text/textdocument.h"
#include "window/Unit1.h"
#include "window/utf8bar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size());
    return -1;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Peak {
    double added = 0;  // MB over what was resident before the step
    double total = 0;  // MB resident at the step's peak
    double seconds = 0;  // wall time of the step
};

template<typename Step>
Peak PeakOf(const Step& step)
{
    const long long before = StatusKb("VmRSS");
    ResetPeak();
    QElapsedTimer clock;
    clock.start();
    step();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const long long peak = StatusKb("VmHWM");
    return {double(peak - before) / 1024.0, double(peak) / 1024.0, seconds};
}

// One 80-byte line of the kind's text, its break included.
enum class Kind { Russian, Ascii, Mixed };
constexpr Kind Kinds[] = {Kind::Russian, Kind::Ascii, Kind::Mixed};
const char* const KindNames[] = {"russian", "ascii", "mixed"};
const char* const KindTitles[] = {
    "Russian UTF-8 text", "ASCII text but one letter", "ASCII text, a letter a line"};

std::string LineOf(Kind kind, long long index)
{
    if (kind != Kind::Russian) {
        std::string line(79, 'x');
        // "Ж", which makes the file UTF-8: on the first line, or on every one.
        if (index == 0 || kind == Kind::Mixed)
            line.replace(0, 2, "\xD0\x96");
        return line + '\n';
    }
    // "Съешь же ещё этих мягких французских булок, да выпей чаю. " over and
    // over, cut at a letter's start; spaces fill the line up to 79 bytes.
    static const std::string Sentence = "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 "
                                        "\xD0\xB5\xD1\x89\xD1\x91 \xD1\x8D\xD1\x82\xD0\xB8\xD1\x85 "
                                        "\xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA\xD0\xB8\xD1\x85 "
                                        "\xD1\x84\xD1\x80\xD0\xB0\xD0\xBD\xD1\x86\xD1\x83\xD0\xB7"
                                        "\xD1\x81\xD0\xBA\xD0\xB8\xD1\x85 "
                                        "\xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBA, "
                                        "\xD0\xB4\xD0\xB0 \xD0\xB2\xD1\x8B\xD0\xBF\xD0\xB5\xD0\xB9 "
                                        "\xD1\x87\xD0\xB0\xD1\x8E. ";
    std::string line;
    std::size_t at = std::size_t(index % 997 * 7) % Sentence.size();
    while ((static_cast<unsigned char>(Sentence[at]) & 0xC0) == 0x80)
        at = (at + 1) % Sentence.size();
    while (line.size() < 79) {
        const std::size_t length = (static_cast<unsigned char>(Sentence[at]) & 0x80) ? 2 : 1;
        if (line.size() + length > 79)
            break;
        line.append(Sentence, at, length);
        at = (at + length) % Sentence.size();
    }
    line.resize(79, ' ');
    return line + '\n';
}

bool WriteText(const QString& path, long long mb, Kind kind)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Blocks of 1 << 14 lines, each with lines of its own start.
    std::string block;
    long long index = 0;
    for (long long written = 0; written < mb << 20; written += (long long)block.size()) {
        block.clear();
        for (int i = 0; i < 1 << 14; ++i)
            block += LineOf(kind, index++);
        if (file.write(block.data(), qint64(block.size())) != qint64(block.size()))
            return false;
    }
    return true;
}

// Whether the window holds the file's bytes, looked at piece by piece so that
// the look holds no second copy. The file's breaks are all LF, as the text's.
bool HoldsFile(const TextDocument& text, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != text.text().size())
        return false;
    bool same = true;
    text.forEachPiece([&](std::string_view piece) {
        const QByteArray bytes = file.read(qint64(piece.size()));
        same = std::string_view(bytes.constData(), std::size_t(bytes.size())) == piece;
        return same;
    });
    return same;
}

int Measure(int argc, char** argv, long long mb, Kind kind)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("text.txt");
    if (!WriteText(path, mb, kind))
        return 2;
    const double file = double(QFile(path).size()) / double(1 << 20);
    TForm1 form;
    form.show();
    InputPane* input = form.Memo1;
    const Peak opened = PeakOf([&] { form.OpenFile(QFile::encodeName(path)); });
    input->setFocus();
    const Peak selectAllReturn = PeakOf([&] {
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(input, Qt::Key_Return);
    });
    const Peak undo = PeakOf([&] { QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier); });
    bool whole = HoldsFile(form.inputText(), path);
    QPushButton* show = form.utf8Bar()->showButton();
    const bool offered = show->isVisible();
    const Peak view = PeakOf(
        [&] { QTest::mouseClick(show, Qt::LeftButton, Qt::NoModifier, show->rect().center()); });
    const double shown = double(form.inputText().text().size()) / double(1 << 20);
    const Peak undoView = PeakOf([&] { QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier); });
    whole = whole && HoldsFile(form.inputText(), path);
    const Peak redoView = PeakOf([&] { QTest::keyClick(input, Qt::Key_Y, Qt::ControlModifier); });
    const bool again = double(form.inputText().text().size()) / double(1 << 20) == shown;
    std::printf("%s: file %.0f MB, shown as UTF-8 %.0f MB\n", KindTitles[int(kind)], file, shown);
    std::printf("%-30s %9s %11s %11s %9s\n", "step", "added MB", "peak MB", "peak/file", "seconds");
    const auto row = [&](const char* name, Peak peak) {
        std::printf("%-30s %9.0f %11.0f %11.2f %9.2f\n", name, peak.added, peak.total,
            peak.total / file, peak.seconds);
    };
    row("Open", opened);
    row("Ctrl+A, Return", selectAllReturn);
    row("Ctrl+Z (the text back whole)", undo);
    row("Показать как текст UTF-8", view);
    row("its Ctrl+Z (the bytes back)", undoView);
    row("its Ctrl+Y (the text again)", redoView);
    std::printf("offered: %s; both Ctrl+Z gave the text back whole: %s; Ctrl+Y gave the text as "
                "shown: %s\n\n",
        offered ? "yes" : "NO", whole ? "yes" : "NO", again ? "yes" : "NO");
    std::fflush(stdout);
    return offered && whole && again ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const long long mb = argc > 1 ? std::atoll(argv[1]) : 500;
    const char* kind = argc > 2 ? argv[2] : nullptr;
    // One file named: measured in this process, for a profiler to follow.
    if (kind) {
        for (const Kind one : Kinds)
            if (std::strcmp(kind, KindNames[int(one)]) == 0)
                return Measure(argc, argv, mb, one);
        return 2;
    }
    int failed = 0;
    for (const Kind one : Kinds) {
        // A process of its own for each file, forked before any thread.
        const pid_t child = ::fork();
        if (child < 0)
            return 2;
        if (child == 0)
            std::_Exit(Measure(argc, argv, mb, one));
        int status = 0;
        ::waitpid(child, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed;
}
