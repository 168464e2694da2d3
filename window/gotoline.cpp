// SPDX-License-Identifier: MIT
#include "window/gotoline.h"

#include "panes/inputpane.h"
#include "panes/outputpane.h"
#include "window/dialoglook.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

GoToLineDialog::GoToLineDialog(int current, int count, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Перейти к строке"));
    ClassicDialogLook(this);
    auto* label = new QLabel(QStringLiteral("Номер строки (1–%1):").arg(count), this);
    number = new QSpinBox(this);
    number->setRange(1, INT_MAX);
    number->setValue(current);
    number->setButtonSymbols(QAbstractSpinBox::NoButtons);
    label->setBuddy(number);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Перейти"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(number);
    layout->addWidget(buttons);
    number->setFocus(Qt::OtherFocusReason);
    number->selectAll();
}

int GoToLineDialog::line() const
{
    return number->value();
}

int CurrentLine(const TextDocument& text, Position caret)
{
    const Line line = text.text().lineOf(caret);
    return std::min(line, LineCount(text) - 1) + 1;
}

int LineCount(const TextDocument& text)
{
    return std::max(1, text.lineCount());
}

void GoToLine(const TextDocument& text, InputPane& input, OutputPane& output, int number)
{
    const Line line = std::clamp(number, 1, LineCount(text)) - 1;
    const Position start = text.text().lineStart(line);
    input.setSelection(start, start);

    // The output pane's line of the same number, when it has one.
    const int shown = std::min(line, output.lines().count() - 1);
    QScrollBar* bar = output.verticalScrollBar();
    if (shown >= 0 && (shown < bar->value() || shown >= bar->value() + bar->pageStep()))
        bar->setValue(shown);
}
