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

// A save that put the new text in place, but whose last sync the system
// refused: the text may not be on disk yet.
inline const QString NotSyncedText = QStringLiteral("Записан, но может быть еще не на диске Файл ");
// These follow the name in a save's message, each on a line of its own:
// where the old text of a file written in place is kept now, or that it is
// gone.
inline const QString BackupKeptText = QStringLiteral("\nПрежний текст остался в Файле ");
inline const QString OldTextLostText = QStringLiteral("\nПрежний текст в нем уже частично заменен");

// Told once at the next Open or Save of a file beside which a save that was
// cut short (the program killed while it wrote in place) left a copy of its
// old text; the name follows, then a BackupKeptText line for each copy. The
// copies are the user's to remove.
inline const QString LeftBackupText = QStringLiteral("Было прервано сохранение Файла ");

// Asked before a file is written in place with nowhere to keep a copy of its
// old text; the name follows.
inline const QString RiskOldTextText = QStringLiteral(
    "Копию прежнего текста сделать негде: если запись прервется, не останется ни прежнего "
    "текста, ни нового. Все равно записать Файл ");
inline const QString RiskOldTextWrite = QStringLiteral("Записать");
inline const QString RiskOldTextCancel = QStringLiteral("Отмена");

}  // namespace files
