// SPDX-License-Identifier: MIT
#include "window.h"

#include <QTest>

// Makes the window a GUI test works on, and destroys it.
void FormDeleter::operator()(TForm1* form) const
{
    // Form1 may already point at a newer window; then it stays.
    if (Form1 == form)
        Form1 = nullptr;
    delete form;
}

Form MakeForm()
{
    Form form(new TForm1);
    Form1 = form.get();
    form->show();
    form->Memo1->setFocus();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the window did not become active");
    return form;
}
