#pragma once

#include <QKeyEvent>
#include <QKeySequence>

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
