// SPDX-License-Identifier: MIT
#pragma once
// The captions of the panes' context menus.

#include <QCoreApplication>
#include <QKeySequence>
#include <QString>

// An item with its keys after a tab, as Qt's own text fields show them,
// unless the application asks for no keys in context menus.
inline QString MenuCaption(const QString& caption, const char* keys)
{
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        return caption;
    return caption + u'\t'
        + QKeySequence(QString::fromLatin1(keys)).toString(QKeySequence::NativeText);
}
