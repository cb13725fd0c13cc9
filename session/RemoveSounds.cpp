/*
 * An undo command that removes sounds by id and restores them from the records the removal
 * returned. Each redo refreshes m_removed for the next undo, and each undo refreshes m_ids for the
 * next redo.
 */
#include "RemoveSounds.h"

#include <utility>

#include "LibraryService.h"

RemoveSoundsCommand::RemoveSoundsCommand(LibraryService& library, std::vector<SoundId> ids, Report report)
    : m_library(library), m_ids(std::move(ids)), m_report(std::move(report)) {
    setText(m_ids.size() == 1 ? QStringLiteral("Remove Sound") : QStringLiteral("Remove %1 Sounds").arg(m_ids.size()));
}

void RemoveSoundsCommand::redo() {
    LibraryResult<std::vector<RemovedSound>> removed = m_library.Remove(m_ids);
    if (!removed) {
        m_report(QString::fromStdString(removed.error().message));
        // Nothing was removed, so there is nothing to undo; QUndoStack drops a command that is
        // obsolete after redo.
        setObsolete(true);
        return;
    }
    m_removed = std::move(*removed);
    m_report(m_ids.size() == 1 ? QStringLiteral("Removed 1 sound (Ctrl+Z brings it back)")
                               : QStringLiteral("Removed %1 sounds (Ctrl+Z brings them back)").arg(m_ids.size()));
}

void RemoveSoundsCommand::undo() {
    LibraryResult<std::vector<SoundId>> restored = m_library.Restore(m_removed);
    if (!restored) {
        m_report(QString::fromStdString(restored.error().message));
        return;
    }
    // The ids may differ from those removed; the old ones could miss the restored sounds on redo.
    m_ids = std::move(*restored);
    m_report(m_ids.size() == 1 ? QStringLiteral("1 sound is back") : QStringLiteral("%1 sounds are back").arg(m_ids.size()));
}
