// SPDX-License-Identifier: MIT
#pragma once
// The captions of the panes' context menus.

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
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

// Adds an item that calls `slot` of `receiver`, enabled or not.
template<typename Receiver, typename Slot>
void AddMenuItem(QMenu& menu, Receiver* receiver, const QString& caption, const char* keys,
    bool enabled, Slot slot)
{
    QAction* action = menu.addAction(MenuCaption(caption, keys));
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, receiver, slot);
}
