// SPDX-License-Identifier: MIT
#include "formstate.h"

#include "lines.h"

#include "panes/inputpane.h"
#include "panes/outputpane.h"

#include <QByteArray>

// Copies the window's state into plain values, so later changes to the form leave it alone, and
// turns it into text for a failed comparison.
FormState FormState::of(const TForm1& form)
{
    return {form.windowTitle(), form.Memo1->bytes(), ReadLines(form.Memo2->lines())};
}

QString Describe(const FormState& state)
{
    // All three go in with one arg call: chained calls would take a %XX in the input for a place
    // marker.
    return QStringLiteral("title \"%1\", input \"%2\", output %3")
        .arg(state.title,
            QString::fromLatin1(QByteArray::fromStdString(state.input).toPercentEncoding(" ")),
            QString::fromLatin1(Shown(state.output)));
}

char* toString(const FormState& state)
{
    // Qt Test frees the text with delete[], which matches qstrdup.
    return qstrdup(Describe(state).toUtf8().constData());
}
