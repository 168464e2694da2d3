// SPDX-License-Identifier: MIT
#include "window/findcontrols.h"

#include "convert/convert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

// Builds the controls the search dialogs have in common: the widgets become children of the given
// parent, while the row layout is returned without an owner, so the caller has to add it to a
// layout of its own.
PatternControls MakePatternControls(QWidget* parent)
{
    PatternControls c {};
    c.asText = new QRadioButton(QStringLiteral("Текст"), parent);
    c.asCodes = new QRadioButton(QStringLiteral("Коды"), parent);
    // Both radio buttons have the same parent, which makes them exclusive: checking asCodes
    // unchecks this one.
    c.asText->setChecked(true);
    c.radix = new QComboBox(parent);
    c.radix->addItem(QStringLiteral("Dec"), int(convert::Radix::Dec));
    c.radix->addItem(QStringLiteral("Hex"), int(convert::Radix::Hex));
    c.radix->addItem(QStringLiteral("Bin"), int(convert::Radix::Bin));
    c.matchCase = new QCheckBox(QStringLiteral("Учитывать регистр"), parent);
    c.kind = new QHBoxLayout;
    c.kind->addWidget(c.asText);
    c.kind->addWidget(c.asCodes);
    c.kind->addWidget(c.radix);
    c.kind->addStretch();
    return c;
}

QLabel* MakeNotes(QWidget* parent)
{
    auto* notes = new QLabel(parent);
    notes->setWordWrap(true);
    notes->setMinimumHeight(2 * notes->fontMetrics().lineSpacing());
    notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return notes;
}
