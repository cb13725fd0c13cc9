#pragma once

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <utility>

// How the tables of sounds (the Library and Lists windows) take keys: Enter
// chooses the current sound, Ctrl+Enter chooses it to be sent too, Delete
// or Backspace removes the selected ones. True when the key was one of them.
template <class Choose, class Remove>
bool TableKey(const QKeyEvent& key, Choose&& choose, Remove&& remove) {
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        choose(key.modifiers().testFlag(Qt::ControlModifier));
        return true;
    }
    if (key.matches(QKeySequence::Delete) || key.key() == Qt::Key_Backspace) {
        remove();
        return true;
    }
    return false;
}

// An entry of a table's context menu (ActionsContextMenu), owned by `window`:
// its key works while the focus is in the table.
template <class Slot>
QAction* TableAction(QWidget* window, QWidget* table, const QString& text, const QKeySequence& key, Slot&& slot) {
    auto* action = new QAction(text, window);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(action, &QAction::triggered, window, std::forward<Slot>(slot));
    table->addAction(action);
    return action;
}
