// SPDX-License-Identifier: MIT
#pragma once
// What the file commands tell the user. Each text is followed directly by
// the name in CurrentFileName. The first letter of "Cохранен" and "Cоздан"
// is the Latin capital C; the rest is Cyrillic.

#include <QString>

namespace files {

inline const QString OpenFailedText = QStringLiteral("Ошибка доступа к файлу ");

// What the progress window of a long Open or Save says it is doing.
inline const QString OpeningText = QStringLiteral("Открытие файла ");
inline const QString SavingText = QStringLiteral("Сохранение файла ");
inline const QString SaveCannotStopText =
    QStringLiteral("Файл перезаписывается на месте; сохранение уже нельзя отменить");

// The two outcomes of one way of saving.
struct SaveMessages {
    QString failure;
    QString success;
};

inline const SaveMessages SaveAsMessages {
    QStringLiteral("Не может быть создан Файл "),
    QStringLiteral("Cохранен Файл "),
};
inline const SaveMessages SaveInPlaceMessages {
    QStringLiteral("Не может быть сохранен Файл "),
    QStringLiteral("Cохранен Файл "),
};
inline const SaveMessages SaveThroughDialogMessages {
    QStringLiteral("Не может быть создан Файл "),
    QStringLiteral("Cоздан Файл "),
};

}  // namespace files
