// SPDX-License-Identifier: MIT
// Memory of an edit that replaces a whole text, on the real window: a text
// of MB megabytes in 80-byte lines is opened, then Ctrl+A, Return; then
// Ctrl+Z; then "Показать как текст UTF-8"'s kind of step, a whole new text
// that undo takes back. For each, the peak resident memory the step added
// over what the window held before it, and the whole peak as a ratio to the
// text's size: the text once, plus the program itself, is the floor.
//
//   bench_wholeedit [MB]   (default 500)
//
// The peak is read from /proc/self/status (VmHWM) after resetting it
// through /proc/self/clear_refs before each step. Offscreen unless
// QT_QPA_PLATFORM says otherwise.

#include "files/commands.h"
#include "panes/inputpane.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
};

template<typename Step>
Peak PeakOf(const Step& step)
{
    const long long before = StatusKb("VmRSS");
    ResetPeak();
    step();
    const long long peak = StatusKb("VmHWM");
    return {double(peak - before) / 1024.0, double(peak) / 1024.0};
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long mb = argc > 1 ? std::atoll(argv[1]) : 500;
    QTemporaryDir dir;
    const QString path = dir.filePath("text.txt");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        std::string line(79, 'x');
        line += '\n';
        std::string block;
        for (int i = 0; i < 1 << 14; ++i)
            block += line;
        for (long long written = 0; written < mb << 20; written += (long long)block.size())
            file.write(block.data(), qint64(block.size()));
    }
    TForm1 form;
    form.show();
    files::OpenPath(form.document(), path);
    const double text = double(form.inputText().text().size()) / double(1 << 20);
    InputPane* input = form.Memo1;
    input->setFocus();
    std::printf(
        "text %.0f MB in the window, %.0f MB resident\n", text, double(StatusKb("VmRSS")) / 1024.0);
    const Peak selectAllReturn = PeakOf([&] {
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(input, Qt::Key_Return);
    });
    const Peak undo = PeakOf([&] { QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier); });
    const bool whole = form.inputText().text().size() == Position(text * (1 << 20));
    const Peak replaceWhole = PeakOf([&] {
        std::string fresh(std::size_t(form.inputText().text().size()), 'y');
        input->replaceText(std::move(fresh));
    });
    const Peak undoReplace =
        PeakOf([&] { QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier); });
    std::printf("%-34s %9s %11s %11s\n", "step", "added MB", "peak MB", "peak/text");
    const auto row = [&](const char* name, Peak peak) {
        std::printf("%-34s %9.0f %11.0f %11.2f\n", name, peak.added, peak.total, peak.total / text);
    };
    row("Ctrl+A, Return", selectAllReturn);
    row("Ctrl+Z (text back whole)", undo);
    row("a whole new text (the UTF-8 view)", replaceWhole);
    row("its Ctrl+Z", undoReplace);
    std::printf("Ctrl+Z gave the text back whole: %s\n", whole ? "yes" : "NO");
    return whole ? 0 : 1;
}
