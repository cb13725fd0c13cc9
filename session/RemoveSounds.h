#pragma once

#include <QString>
#include <QUndoCommand>

#include <functional>
#include <vector>

#include "LibraryTypes.h"

class LibraryService;

// Removing sounds from the library as an undo step beside the shown sound's
// steps, so Edit > Undo brings them back wherever the focus is. Undo may
// give a sound another id (its bytes came back meanwhile), so redo removes
// what undo restored. `report` hears what each step did, in words for the
// user, or why it failed.
class RemoveSoundsCommand : public QUndoCommand {
public:
    using Report = std::function<void(const QString& text)>;

    RemoveSoundsCommand(LibraryService& library, std::vector<SoundId> ids, Report report);

    void redo() override;
    void undo() override;

private:
    LibraryService& m_library;
    std::vector<SoundId> m_ids;
    std::vector<RemovedSound> m_removed;
    Report m_report;
};
