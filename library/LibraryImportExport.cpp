/*
 * Writes chosen sounds out to one .syx file, and takes the sounds of many files into the library.
 * An export reads the sounds into memory first, sets damaged ones aside, and writes the file only
 * once the reading is done. An import gathers sounds in a batch that runs on from one file to the
 * next; each full batch is committed in its own transaction, so a later failure leaves the earlier
 * batches stored.
 */
#include "SoundLibrary.h"

#include <thread>

#include "LibraryDb.h"
#include "LibraryPath.h"
#include "SoundFile.h"
#include "SoundScan.h"

// Sounds in and out as .syx files: export, and import streamed file by file.

using namespace libdb;

LibraryResult<std::size_t> SoundLibrary::ExportSyx(const std::vector<SoundId>& ids, const std::string& path) {
    return ExportSyx(ids, path, WriteOptions{});
}

LibraryResult<std::size_t> SoundLibrary::ExportSyx(const std::vector<SoundId>& ids, const std::string& path,
                                                   WriteOptions options) {
    if (ids.empty()) return Failure(LibraryFailure::NotFound, "there are no sounds to export");
    std::vector<Bytes> messages;
    std::string leftOut;  // the damaged sounds, one after another
    const LibraryResult<void> read = Guarded("read the sounds to export", [&]() -> LibraryResult<void> {
        // The subquery keeps two cases apart: an id without a sound row gives no row and ends the
        // export with NoSound, while a sound whose message row is missing gives a row with NULL,
        // which DamageOf gets as a null pointer.
        Statement s(m_db.get(), "SELECT (SELECT bytes FROM message WHERE sound_id = id) FROM sound WHERE id = ?1");
        for (const SoundId id : ids) {
            s.Bind(1, id);
            if (!s.Step()) return NoSound(id);
            Bytes bytes = s.Blob(0);
            if (const std::string damage = DamageOf(id, s.IsNull(0) ? nullptr : &bytes); !damage.empty())
                leftOut += (leftOut.empty() ? "" : "; ") + damage;
            else
                messages.push_back(std::move(bytes));
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            s.Reset();
        }
        return {};
    });
    if (!read) return read.error();
    if (messages.empty()) return Failure(LibraryFailure::Damaged, leftOut + "; nothing was exported");

    // An export over the library itself would destroy what it exports.
    for (ProtectedFile& own : LibraryFiles(m_path)) options.protectedFiles.push_back(std::move(own));
    const WriteResult written = WriteSyxFile(path, messages, options);
    if (!written) return Failure(LibraryFailure::File, written.Message());
    // The file is already written here; the result is still an error so that the caller hears what
    // is missing from it. With three ids and one damaged, the file holds two sounds and the
    // message ends in "the other 2 sounds".
    if (!leftOut.empty())
        return Failure(LibraryFailure::Damaged, leftOut + "; left out of " + Quoted(path) + ", which holds the other " +
                                                    std::to_string(messages.size()) +
                                                    (messages.size() == 1 ? " sound" : " sounds"));
    return messages.size();
}

LibraryResult<ImportReport> SoundLibrary::Import(const std::vector<std::string>& paths, LibraryTime time,
                                                 const ScanControl& control) {
    if (auto w = Writable(); !w) return w.error();
    ImportReport report;
    std::vector<NewSound> batch;
    const auto flush = [&]() -> LibraryResult<void> {
        if (batch.empty()) return {};
        return Guarded("import the sounds", [&]() -> LibraryResult<void> {
            WriteTransaction tx(m_db.get());
            SoundWriter writer(m_db.get());
            std::size_t stored = 0;
            for (const NewSound& sound : batch)
                if (writer.Add(sound).isNew) ++stored;
            tx.Commit();
            // The totals move only after the commit, so a batch that failed is not in them. A
            // batch of 5 with 2 new sounds adds 2 to stored and 3 to seenAgain.
            report.stored += stored;
            report.seenAgain += batch.size() - stored;
            batch.clear();
            return {};
        });
    };
    const auto failed = [&report](const LibraryError& e) {
        return LibraryError{e.failure, e.message + " (" + std::to_string(report.stored + report.seenAgain) +
                                           " sounds were imported before)"};
    };

    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(path, ec);
        const Origin origin = Origin::ImportedFrom(ec ? path : absolute.lexically_normal().string());
        // The file streams by: only a batch of sounds is held at a time.
        std::optional<LibraryError> failure;
        const ScanReport scan = ScanSoundFile(path, control, [&](std::uint64_t, const Sound::Message& message) {
            batch.push_back({Bytes(message.begin(), message.end()), origin, time});
            if (batch.size() < kImportBatch) return true;
            if (const LibraryResult<void> done = flush(); !done) {
                failure = done.error();
                return false;
            }
            // No write transaction is open during the pause, so another connection waiting for the
            // lock can get its turn.
            std::this_thread::sleep_for(kImportPause);
            return true;
        });
        if (failure) return failed(*failure);
        // CannotRead and NotSounds still count as a file taken up; any other fault, Cancelled
        // among them, does not.
        const bool opened = !scan.fault || scan.fault->fault == ReadFault::CannotRead ||
                            scan.fault->fault == ReadFault::NotSounds;
        if (opened) ++report.files;
        for (const ScanSkip& skip : scan.skipped) report.skipped.push_back({path, skip.offset, skip.reason});
        if (scan.moreSkipped != 0)
            report.skipped.push_back({path, std::nullopt,
                                      "and " + std::to_string(scan.moreSkipped) + " more places that are not sounds"});
        if (scan.fault)
            report.skipped.push_back({path, std::nullopt, scan.fault->Reason()});
        else if (scan.sounds == 0 && scan.skipped.empty())
            report.skipped.push_back({path, std::nullopt, "is empty"});
        // Cancelling skips the remaining files, yet the sounds already read still go through the
        // last flush, and if that works the report is returned, not an error.
        if (scan.fault && scan.fault->fault == ReadFault::Cancelled) break;
    }
    if (const LibraryResult<void> done = flush(); !done) return failed(done.error());
    return report;
}
