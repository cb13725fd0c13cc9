/*
 * Undo and redo show a whole stored sound through the callback, so a step does not depend on which
 * part of the sound changed.
 */
#include "SoundCommand.h"

#include <utility>

SoundCommand::SoundCommand(Show show, Sound before, Sound after, const QString& text, int mergeId)
    : QUndoCommand(text), m_show(std::move(show)), m_before(std::move(before)), m_after(std::move(after)),
      m_mergeId(mergeId) {}

void SoundCommand::undo() { m_show(m_before); }

void SoundCommand::redo() {
    if (m_shown) {
        m_shown = false;
        return;
    }
    m_show(m_after);
}

bool SoundCommand::mergeWith(const QUndoCommand* other) {
    if (other->id() != m_mergeId) return false;
    // m_before stays, so moves from 10 to 11 and 11 to 12 become one step from 10 to 12.
    m_after = static_cast<const SoundCommand*>(other)->m_after;
    // Moved back to where it was: nothing left to undo.
    setObsolete(m_after == m_before);
    return true;
}
