#include "formfixture.h"

#include "files/currentfilename.h"
#include "modalscript.h"
#include "testfiles.h"

#include <QAction>
#include <QTest>

#include <cstdio>

FormState FormState::of(const TForm1& form)
{
    return {form.windowTitle(), form.Memo1->bytes(), Lines(form.Memo2->lines())};
}

QString Describe(const FormState& state)
{
    QStringList output;
    for (const std::string& line : state.output)
        output.append(QString::fromLatin1(QByteArray::fromStdString(line).toPercentEncoding(" ")));
    return QStringLiteral("title \"%1\", input \"%2\", output [%3]")
        .arg(state.title,
             QString::fromLatin1(QByteArray::fromStdString(state.input).toPercentEncoding(" ")),
             output.join(QStringLiteral(", ")));
}

void FormFixture::setUp()
{
    CurrentFileName.clear();
    dir_ = std::make_unique<QTemporaryDir>();
    form_ = std::make_unique<TForm1>();
    form_->show();
    QTest::qWaitForWindowExposed(form_.get());
}

void FormFixture::tearDown()
{
    form_.reset();
    dir_.reset();
}

bool FormFixture::open(const QString& path)
{
    ModalScript script(form_.get());
    script.acceptFile(path);
    form_->N4->trigger();
    return script.finished() && script.messages.isEmpty() && form_->windowTitle() == path;
}

int ChildVerdict(const ModalScript& script, const QStringList& messages, const TForm1& form,
                 const FormState& before)
{
    QStringList wrong;
    if (!script.finished())
        wrong.append(script.problems());
    if (script.messageTexts() != messages)
        wrong.append("messages [" + script.messageTexts().join(" | ") + "], expected [" +
                     messages.join(" | ") + "]");
    const FormState after = FormState::of(form);
    if (after != before)
        wrong.append("window now " + Describe(after) + ", was " + Describe(before));
    for (const QString& reason : wrong)
        std::fprintf(stderr, "child: %s\n", qPrintable(reason));
    return wrong.isEmpty() ? 0 : 1;
}
