#pragma once

#include <QString>
#include <QUndoCommand>
#include <functional>
#include <memory>
#include <vector>

#include "LibraryTypes.h"

class LibraryService;

// Tags or categories given to sounds, as an undo step beside the removals
// and the shown sound's steps. The change is written when the step is made,
// so that a refusal (a feature typed as a tag) is said at once and leaves no
// step behind; undo puts back each sound's tags and category as they were,
// redo writes the change again. `report` hears a failure, in words.
class LabelSoundsCommand : public QUndoCommand {
public:
    using Change = std::function<LibraryResult<void>(LibraryService& library)>;
    using Report = std::function<void(const QString& text)>;

    // Reads the sounds' labels, then makes the change: the step to push, or
    // why nothing changed.
    static LibraryResult<std::unique_ptr<LabelSoundsCommand>> Make(LibraryService& library, std::vector<SoundId> ids,
                                                                   const QString& text, Change change, Report report);

    void redo() override;
    void undo() override;

private:
    LabelSoundsCommand(LibraryService& library, std::vector<SoundId> ids, std::vector<SoundLabels> before,
                       Change change, Report report);

    LibraryService& m_library;
    std::vector<SoundId> m_ids;
    std::vector<SoundLabels> m_before;
    Change m_change;
    Report m_report;
    // Make wrote the change already: the first redo (QUndoStack::push) has nothing to do.
    bool m_written = true;
};
