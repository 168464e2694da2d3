// SPDX-License-Identifier: MIT
#include "formfixture.h"

#include "platform/linelist.h"

#include <QTest>

// Builds a shown form for window tests, and copies line lists into vectors that can be compared,
// printed or encoded.
std::unique_ptr<TForm1> MakeForm()
{
    auto form = std::make_unique<TForm1>();
    // Form1 only borrows the form; the returned pointer owns it.
    Form1 = form.get();
    form->show();
    form->Memo1->setFocus();
    form->activateWindow();
    // A window that stays inactive costs a warning, and the form is still returned.
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the window did not become active");
    return form;
}

std::vector<std::string> Lines(const LineList& lines)
{
    std::vector<std::string> result;
    const int count = lines.count();
    for (int i = 0; i < count; ++i)
        result.push_back(lines.line(i));
    return result;
}

QByteArray Shown(const std::vector<std::string>& lines)
{
    QByteArray text = QByteArray::number(qsizetype(lines.size())) + " lines";
    for (const std::string& line : lines)
        text += "\n[" + QByteArray::fromStdString(line) + "]";
    return text;
}

std::vector<std::string> ExpectedCodes(const TForm1& form)
{
    return convert::EncodeLines(Lines(form.Memo1->lines()), form.radix());
}
