// SPDX-License-Identifier: MIT
// Makes the README's picture: types Cyrillic and Latin text into a fresh
// window, as a user would, and saves a grab of the whole window.
// Usage: screenshot_tool OUTPUT.png

#include "typing.h"
#include "window.h"

#include "services/errorreport.h"

#include <QPixmap>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    const Form form = MakeForm();
    Type(form->Memo1, QStringLiteral("Привет, world!\nЖук 123\nCharcodes: A-Z, А-Я"));
    QTest::qWait(50);
    const bool saved = form->grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
