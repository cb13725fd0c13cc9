/*
 * Stands between the program's views and the one open library: reads pass straight through, while
 * writes first wait for a health check still under way and then announce what they changed by
 * signal. Opening a library starts that check on another thread; a passed check starts the day's
 * backup, and a failed one is reported as read-only. One timer collects these results, another
 * compares the file's data version to notice commits by other programs. Replacing the library
 * follows a fixed order: views let go, the old file's work finishes, the new state is set, views
 * hear of it.
 */
#include "LibraryService.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "EvolveKeep.h"
#include "LibraryPath.h"
#include "SoundLibrary.h"

namespace {

template <class T>
bool Ready(const std::future<T>& f) {
    // valid() must come first: wait_for on a future without a result to come is undefined. Waiting
    // zero seconds only asks and never blocks.
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

LibraryService::LibraryService(QObject* parent) : QObject(parent) {
    // Neither timer runs yet: Use() starts both once there is a library to watch.
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &LibraryService::Poll);
    // The check and the backup are looked at while they run; the window's
    // thread never waits on them but before a write.
    m_settle.setInterval(kSettleMs);
    // The verdict comes before the backup because taking it may start one. The last test then
    // finds m_backup valid and keeps the timer running until that result is taken too.
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (Ready(m_check)) TakeVerdict();
        if (Ready(m_backup)) TakeBackup();
        if (!m_check.valid() && !m_backup.valid()) m_settle.stop();
    });
}

// Closing soon after opening still waits for the check and, when it passes, for the backup it
// starts.
LibraryService::~LibraryService() { Settle(); }

LibraryResult<void> LibraryService::OpenFile(const std::string& path) {
    LibraryResult<std::unique_ptr<SoundLibrary>> opened = SoundLibrary::Open(path);
    // Returning before Use() means no signal has gone out and the library in use is untouched.
    if (!opened) return opened.error();
    Use(std::move(*opened));
    return {};
}

void LibraryService::Use(std::unique_ptr<SoundLibrary> library, const std::string& problem) {
    // Sent while m_library is still the old one, so a listener can read from it one last time.
    emit closing();
    // A check or backup of the file going away finishes first: its result
    // belongs to that file.
    if (m_check.valid()) m_check.wait();
    if (m_backup.valid()) m_backup.wait();
    // The old results are dropped unread. A future left valid here would later have its verdict
    // applied to the new library.
    m_check = {};
    m_backup = {};
    m_library = std::move(library);
    m_problem = problem;
    // A library that opened read-only gives its own reason, which replaces the one passed in.
    if (m_library && m_library->IsReadOnly()) m_problem = m_library->ReadOnlyReason();
    // Cleared first, so that if the new file's version can't be read, the old file's number isn't
    // compared with it later.
    m_version.reset();
    RememberVersion();
    if (m_library)
        m_poll.start();
    else
        m_poll.stop();
    if (IsWritable()) {
        // The check and the day's backup run beside the window.
        m_library->SetDayBackupHere(false);
        // The worker gets a copy of the path and never touches m_library, which belongs to this
        // object's thread.
        m_check = std::async(std::launch::async, [path = m_library->Path()] { return SoundLibrary::CheckHealth(path); });
        m_settle.start();
    }
    // Last, when path, problem and version all fit the new library. The check may still be
    // running, so turnedReadOnly() can follow.
    emit replaced();
}

// Blocks only while the check is unfinished. Taking the verdict empties m_check, so later writes
// pass straight through. It returns nothing: after a failed check the write still goes to the
// library, which by then has been given the report.
void LibraryService::Checked() {
    if (m_check.valid()) TakeVerdict();
}

void LibraryService::TakeVerdict() {
    if (!m_check.valid() || !m_library) return;
    // get() waits if need be and leaves m_check invalid, so a verdict is taken once, by the timer
    // or by a write, whichever comes first.
    const LibraryResult<HealthReport> report = m_check.get();
    // A file that could not be checked at all is checked by the library
    // itself before its first write, as the command-line tool's is.
    if (!report) return;
    // The library must know the verdict before it is asked for its read-only reason below.
    m_library->SetHealth(*report);
    if (!report->Passed()) {
        m_problem = m_library->ReadOnlyReason();
        emit turnedReadOnly();
        return;
    }
    // Reached only after a passed check, so a file found damaged gets no day's backup from here.
    // Path and verdict are copied because the thread may outlast this call.
    m_backup = std::async(std::launch::async, [path = m_library->Path(), verdict = *report] {
        return SoundLibrary::BackUpDay(path, LibraryNow(), verdict);
    });
    m_settle.start();
}

void LibraryService::TakeBackup() {
    if (!m_backup.valid()) return;
    // Only a failure is passed on; the path of a backup that was made is not used.
    const LibraryResult<std::string> backup = m_backup.get();
    if (!backup) emit backupFailed(QString::fromStdString(backup.error().message));
}

// The order matters: Checked() may start the backup that the next line then waits for. With
// nothing under way it returns at once.
void LibraryService::Settle() {
    Checked();
    if (m_backup.valid()) TakeBackup();
}

// Also true while the check is still running; a failed verdict can turn it false later.
bool LibraryService::IsWritable() const { return m_library && !m_library->IsReadOnly(); }
bool LibraryService::IsDamaged() const { return m_library && m_library->IsDamaged(); }
std::string LibraryService::Path() const { return m_library ? m_library->Path() : std::string(); }

std::vector<ProtectedFile> LibraryService::ProtectedFiles() const {
    return m_library ? LibraryFiles(m_library->Path()) : std::vector<ProtectedFile>{};
}

// With the problem "disk is missing" the message reads "no sound library is open: disk is
// missing"; with no problem the part after the colon is left out.
LibraryError LibraryService::NoLibrary() const {
    return LibraryError{LibraryFailure::CannotOpen,
                        m_problem.empty() ? std::string("no sound library is open") : "no sound library is open: " + m_problem};
}

// Like the other const reads here, this doesn't call Checked(), so views can fill while a large
// library is still being checked.
LibraryResult<LibrarySound> LibraryService::Get(SoundId id) const {
    if (!m_library) return NoLibrary();
    return m_library->Get(id);
}

LibraryResult<std::vector<Sighting>> LibraryService::Sightings(SoundId id) const {
    if (!m_library) return NoLibrary();
    return m_library->Sightings(id);
}

LibraryResult<std::vector<SoundRow>> LibraryService::List(const ListQuery& query, const SoundRow* after,
                                                          std::size_t limit) const {
    if (!m_library) return NoLibrary();
    return m_library->List(query, after, limit);
}

LibraryResult<std::int64_t> LibraryService::Count(const ListQuery& query) const {
    if (!m_library) return NoLibrary();
    return m_library->Count(query);
}

LibraryResult<std::vector<SoundId>> LibraryService::FoundIds(const ListQuery& query) const {
    if (!m_library) return NoLibrary();
    return m_library->FoundIds(query);
}

LibraryResult<std::vector<SoundId>> LibraryService::StarredIds() const {
    if (!m_library) return NoLibrary();
    return m_library->StarredIds();
}

LibraryResult<std::vector<Bytes>> LibraryService::RecentlySeen(std::size_t limit) const {
    if (!m_library) return NoLibrary();
    return m_library->RecentlySeen(limit);
}

// Writes to another file and not to the library, so it neither waits for the check nor sends a
// signal.
LibraryResult<std::size_t> LibraryService::ExportSyx(const std::vector<SoundId>& ids, const std::string& path) const {
    if (!m_library) return NoLibrary();
    return m_library->ExportSyx(ids, path);
}

LibraryResult<std::string> LibraryService::Backup() const {
    if (!m_library) return NoLibrary();
    return m_library->Backup();
}

// Nothing here turns down a library that is read-only or damaged; the call is passed on as it is.
LibraryResult<std::int64_t> LibraryService::SaveRepairedCopy(const std::string& target) const {
    if (!m_library) return NoLibrary();
    return m_library->SaveRepairedCopy(target);
}

std::string LibraryService::TakeBackupProblem() { return m_library ? m_library->TakeBackupProblem() : std::string(); }

// A failed store says nothing here; the caller gets the error from the returned result.
void LibraryService::Said(const LibraryResult<Stored>& stored) {
    if (!stored) return;
    if (stored->isNew)
        emit soundsAdded({stored->id});
    else
        emit soundSeen(stored->id);
}

LibraryResult<Stored> LibraryService::Keep(const Bytes& message, const Origin& origin, bool shown) {
    if (!m_library) return NoLibrary();
    Checked();
    LibraryResult<Stored> stored =
        shown ? m_library->StoreShown(message, origin) : m_library->Store(message, origin);
    Said(stored);
    return stored;
}

LibraryResult<SoundId> LibraryService::KeepCandidate(EvolveRun& run, CandidateRef ref, const Origin& startOrigin,
                                                     const std::optional<Bytes>& asSent) {
    if (!m_library) return NoLibrary();
    Checked();
    // A candidate's parents go in before it: every id the run learns is a
    // sound the views may not have yet.
    std::vector<std::optional<std::int64_t>> before;
    // Steps and their ids are noted before keeping, since afterwards a sound just stored can't be
    // told from one the run already knew.
    const std::vector<CandidateRef> steps = run.ToKeep(ref);
    for (const CandidateRef& step : steps) before.push_back(run.LibraryId(step));
    // The leading :: picks the free function; without it the name would find this method.
    const LibraryResult<SoundId> kept = ::KeepCandidate(*m_library, run, ref, startOrigin, asSent);
    // Steps A, B, C with ids 10, none, none before and 10, 11, 12 after give {11, 12}. If keeping
    // fails once B has its id, {11} is still announced, because the views may lack it.
    std::vector<SoundId> added;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (!before[i])
            if (const std::optional<std::int64_t> id = run.LibraryId(steps[i])) added.push_back(*id);
    // Covers a result the loop didn't collect, such as a candidate that already had its id.
    if (kept && std::find(added.begin(), added.end(), *kept) == added.end()) added.push_back(*kept);
    // Seen again or new: a view that already lists a sound lists it once.
    if (!added.empty()) emit soundsAdded(added);
    return kept;
}

LibraryResult<void> LibraryService::SetStarred(const std::vector<SoundId>& ids, bool starred) {
    if (!m_library) return NoLibrary();
    Checked();
    std::vector<SoundId> done;
    LibraryResult<void> result;
    // Stars are set one by one, stopping at the first failure. For ids 4, 5, 6 with 5 failing, 4
    // is announced as changed, 6 is not tried and the error is returned. An empty list succeeds
    // without a signal.
    for (const SoundId id : ids) {
        result = m_library->SetStarred(id, starred);
        if (!result) break;
        done.push_back(id);
    }
    if (!done.empty()) emit soundsChanged(done);
    return result;
}

LibraryResult<void> LibraryService::SetNote(SoundId id, const std::string& note) {
    if (!m_library) return NoLibrary();
    Checked();
    LibraryResult<void> result = m_library->SetNote(id, note);
    if (result) emit soundsChanged({id});
    return result;
}

LibraryResult<std::vector<RemovedSound>> LibraryService::Remove(const std::vector<SoundId>& ids) {
    if (!m_library) return NoLibrary();
    Checked();
    LibraryResult<std::vector<RemovedSound>> removed = m_library->Remove(ids);
    if (removed) {
        std::vector<SoundId> gone;
        // The ids come from what the library reports as removed, not from the ones asked for.
        for (const RemovedSound& r : *removed) gone.push_back(r.sound.row.id);
        emit soundsRemoved(gone);
    }
    return removed;
}

LibraryResult<std::vector<SoundId>> LibraryService::Restore(const std::vector<RemovedSound>& removed) {
    if (!m_library) return NoLibrary();
    Checked();
    LibraryResult<std::vector<SoundId>> restored = m_library->Restore(removed);
    // Restored sounds are announced like new ones, so views need no separate case for undo.
    if (restored) emit soundsAdded(*restored);
    return restored;
}

LibraryResult<ImportReport> LibraryService::Import(const std::vector<std::string>& paths, const ScanControl& control) {
    if (!m_library) return NoLibrary();
    Checked();
    LibraryResult<ImportReport> report = m_library->Import(paths, LibraryNow(), control);
    // An import commits in batches: even a failed one may have kept sounds,
    // and which they are is not told: every view reads again.
    emit changedElsewhere();
    return report;
}

LibraryResult<MergeReport> LibraryService::Merge(const std::string& otherPath) {
    if (!m_library) return NoLibrary();
    Checked();
    // As with an import, the signal below goes out whether or not the merge succeeded, and names
    // no sounds.
    LibraryResult<MergeReport> report = m_library->Merge(otherPath);
    emit changedElsewhere();
    return report;
}

LibraryResult<void> LibraryService::Tag(const std::vector<SoundId>& ids, const std::vector<std::string>& add,
                                        const std::vector<std::string>& remove) {
    if (!m_library) return NoLibrary();
    Checked();
    LibraryResult<void> result = m_library->Tag(ids, add, remove);
    // Announces every id asked for, even one whose tags were already so; a failure announces none.
    if (result) emit soundsChanged(ids);
    return result;
}

LibraryResult<void> LibraryService::SetCategory(const std::vector<SoundId>& ids, const std::string& category) {
    if (!m_library) return NoLibrary();
    Checked();
    LibraryResult<void> result = m_library->SetCategory(ids, category);
    if (result) emit soundsChanged(ids);
    return result;
}

LibraryResult<SoundLabels> LibraryService::Labels(SoundId id) const {
    if (!m_library) return NoLibrary();
    return m_library->Labels(id);
}

LibraryResult<std::vector<LabelCount>> LibraryService::LabelCounts() const {
    if (!m_library) return NoLibrary();
    return m_library->LabelCounts();
}

LibraryResult<std::vector<SoundId>> LibraryService::LabelledIds(const std::string& label) const {
    if (!m_library) return NoLibrary();
    return m_library->LabelledIds(label);
}

LibraryResult<std::vector<SoundCategory>> LibraryService::Categories() const {
    if (!m_library) return NoLibrary();
    return m_library->Categories();
}

LibraryResult<std::vector<CategoryCandidate>> LibraryService::CategoryCandidates(const std::vector<SoundId>& ids) const {
    if (!m_library) return NoLibrary();
    return m_library->CategoryCandidates(ids);
}

LibraryResult<std::vector<SoundListInfo>> LibraryService::Lists() const {
    if (!m_library) return NoLibrary();
    return m_library->Lists();
}

LibraryResult<std::vector<SoundId>> LibraryService::ListSounds(const std::string& list) const {
    if (!m_library) return NoLibrary();
    return m_library->ListSounds(list);
}

LibraryResult<void> LibraryService::AddToList(const std::string& list, const std::vector<SoundId>& ids) {
    if (!m_library) return NoLibrary();
    Checked();
    LibraryResult<void> result = m_library->AddToList(list, ids);
    // Sent after the write, so a listener that reads the list again from its handler gets the new
    // contents. The other list writes do the same.
    if (result) emit listsChanged(QString::fromStdString(list));
    return result;
}

LibraryResult<void> LibraryService::MoveInList(const std::string& list, SoundId id, std::int64_t position) {
    if (!m_library) return NoLibrary();
    Checked();
    LibraryResult<void> result = m_library->MoveInList(list, id, position);
    if (result) emit listsChanged(QString::fromStdString(list));
    return result;
}

LibraryResult<void> LibraryService::RemoveFromList(const std::string& list, const std::vector<SoundId>& ids) {
    if (!m_library) return NoLibrary();
    Checked();
    LibraryResult<void> result = m_library->RemoveFromList(list, ids);
    if (result) emit listsChanged(QString::fromStdString(list));
    return result;
}

LibraryResult<void> LibraryService::DeleteList(const std::string& list) {
    if (!m_library) return NoLibrary();
    Checked();
    LibraryResult<void> result = m_library->DeleteList(list);
    // A deleted list uses the same signal as a changed one; a listener finds out by failing to
    // read it.
    if (result) emit listsChanged(QString::fromStdString(list));
    return result;
}

void LibraryService::RememberVersion() {
    if (!m_library) return;
    // A failed read leaves m_version empty, and the next successful poll sets the starting point
    // without a signal.
    if (const LibraryResult<std::int64_t> version = m_library->DataVersion()) m_version = *version;
}

void LibraryService::Poll() {
    if (!m_library) return;
    const LibraryResult<std::int64_t> version = m_library->DataVersion();
    // The old number is kept, so a change missed now is still noticed at the next successful read.
    if (!version) return;
    // SQLite's data_version doesn't move for commits on the same connection, so the library's own
    // writes there don't count. From 7 to 7 is silent; from 7 to 9 gives one signal, however many
    // commits lie between.
    const bool changed = m_version && *m_version != *version;
    // Stored before the signal, so a listener that calls Poll() doesn't set off the same change
    // again.
    m_version = *version;
    if (changed) emit changedElsewhere();
}
