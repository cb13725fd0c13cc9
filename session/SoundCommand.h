#pragma once

#include <QUndoCommand>

#include <functional>

#include "Sound.h"

// One change of the sound the session shows, for the Edit menu's undo and
// redo. The change has already been made when the command is pushed, so the
// first redo does nothing. Consecutive edits of the same row, or of the name,
// merge into one step: a drag or a run of key presses is undone at once.
class SoundCommand : public QUndoCommand {
public:
    // Rows merge by their index; the name by this id; -1 never merges.
    static constexpr int kNameEdit = 1000;
    static constexpr int kNoMerge = -1;

    using Show = std::function<void(const Sound&)>;

    SoundCommand(Show show, Sound before, Sound after, const QString& text, int mergeId = kNoMerge);

    void undo() override;
    void redo() override;
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    Show m_show;
    Sound m_before;
    Sound m_after;
    int m_mergeId;
    bool m_shown = true;
};
