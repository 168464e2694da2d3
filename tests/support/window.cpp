// SPDX-License-Identifier: MIT
#include "window.h"

#include <QTest>

std::unique_ptr<TForm1> MakeForm()
{
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->show();
    form->Memo1->setFocus();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the window did not become active");
    return form;
}
