/*
 * Changes tags or categories of many sounds as one undoable step. Make reads the labels, writes
 * the change and only then builds the command, so the first redo, which comes from pushing it, is
 * skipped. Undo does not run the change backwards: it compares each sound's labels now with those
 * read at the start and writes just the differences.
 */
#include "LabelSounds.h"

#include <QString>
#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "LibraryService.h"

namespace {

bool SameWord(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// The words of `from` that `in` lacks, in any case, as the library takes tags.
std::vector<std::string> Lacking(const std::vector<std::string>& from, const std::vector<std::string>& in) {
    std::vector<std::string> lacking;
    // A plain search that ignores case: from "Pad" and "warm", with "pad" in the other list, only
    // "warm" is lacking.
    for (const std::string& w : from)
        if (std::none_of(in.begin(), in.end(), [&](const std::string& i) { return SameWord(w, i); }))
            lacking.push_back(w);
    return lacking;
}

}  // namespace

LibraryResult<std::unique_ptr<LabelSoundsCommand>> LabelSoundsCommand::Make(LibraryService& library,
                                                                            std::vector<SoundId> ids,
                                                                            const QString& text, Change change,
                                                                            Report report) {
    // Has to be complete before the change is written, as undo knows the old labels from here
    // alone. Entry i belongs to ids[i].
    std::vector<SoundLabels> before;
    for (const SoundId id : ids) {
        LibraryResult<SoundLabels> labels = library.Labels(id);
        if (!labels) return labels.error();
        before.push_back(std::move(*labels));
    }
    if (LibraryResult<void> done = change(library); !done) return done.error();
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<LabelSoundsCommand> step(
        new LabelSoundsCommand(library, std::move(ids), std::move(before), std::move(change), std::move(report)));
    step->setText(text);
    return step;
}

LabelSoundsCommand::LabelSoundsCommand(LibraryService& library, std::vector<SoundId> ids,
                                       std::vector<SoundLabels> before, Change change, Report report)
    : m_library(library),
      m_ids(std::move(ids)),
      m_before(std::move(before)),
      m_change(std::move(change)),
      m_report(std::move(report)) {}

void LabelSoundsCommand::redo() {
    // Clears the flag while reading it, so each redo after the first writes the change again.
    if (std::exchange(m_written, false)) return;
    if (LibraryResult<void> done = m_change(m_library); !done) m_report(QString::fromStdString(done.error().message));
}

void LabelSoundsCommand::undo() {
    // Sounds that need the same tags back (and the same ones away) are
    // written together: a step over many sounds is undone in a few writes.
    using TagChange = std::pair<std::vector<std::string>, std::vector<std::string>>;
    std::map<TagChange, std::vector<SoundId>> tagging;
    std::map<std::string, std::vector<SoundId>> categories;
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        const LibraryResult<SoundLabels> now = m_library.Labels(m_ids[i]);
        // A sound removed since has nothing to take back.
        if (!now) continue;
        const SoundLabels& before = m_before[i];
        // First the tags to give back, then those to take away: with "pad" and "warm" before and
        // "pad" and "bass" now, the pair is "warm" and "bass". A sound with neither is left out.
        TagChange change{Lacking(before.tags, now->tags), Lacking(now->tags, before.tags)};
        if (!change.first.empty() || !change.second.empty()) tagging[std::move(change)].push_back(m_ids[i]);
        // Unlike tags, categories are compared exactly, so a difference in case alone is put back
        // too.
        if (before.category != now->category) categories[before.category].push_back(m_ids[i]);
    }
    // The first failure is reported and ends the undo: groups already written stay written, and
    // after a failed tag write no category is put back.
    for (const auto& [change, ids] : tagging)
        if (LibraryResult<void> done = m_library.Tag(ids, change.first, change.second); !done) {
            m_report(QString::fromStdString(done.error().message));
            return;
        }
    for (const auto& [category, ids] : categories)
        if (LibraryResult<void> done = m_library.SetCategory(ids, category); !done) {
            m_report(QString::fromStdString(done.error().message));
            return;
        }
}
