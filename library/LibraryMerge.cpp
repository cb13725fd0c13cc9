/*
 * Copies sounds, sightings, stars, notes and labels from a second library file, opened read-only,
 * into this one. Merge decides whether the file qualifies and hands its connection to MergeFrom,
 * which gathers the ids, reads and checks one sound at a time, and commits them in batches before
 * the labels. A sound that is damaged or cannot be read is listed in the report and passed over,
 * while a failed write here ends the merge with the earlier batches kept.
 */
#include "SoundLibrary.h"

#include <set>
#include <thread>

#include "Labels.h"
#include "LibraryDb.h"

// Merging: another Pelorin library's sounds taken in, each once.

using namespace libdb;

LibraryResult<MergeReport> SoundLibrary::Merge(const std::string& otherPath) {
    const std::string cannot = "cannot merge " + Quoted(otherPath) + " into the library: ";
    std::error_code ec;
    const fs::file_status status = fs::status(otherPath, ec);
    if (status.type() == fs::file_type::not_found)
        return Failure(LibraryFailure::CannotOpen, cannot + "there is no such file");
    if (ec) return Failure(LibraryFailure::CannotOpen, cannot + ec.message());
    if (status.type() != fs::file_type::regular)
        return Failure(LibraryFailure::Foreign, cannot + "it is not a regular file");
    // Compares the files themselves, not the spelling of the paths, so a link to this library is
    // caught too.
    if (fs::equivalent(otherPath, m_path, ec)) return Failure(LibraryFailure::Foreign, cannot + "it is this library");
    if (access(otherPath.c_str(), R_OK) != 0)
        return Failure(LibraryFailure::CannotOpen, cannot + "the file cannot be read (" + SystemError() + ")");

    Connection other;
    FileFacts facts;
    try {
        other = ConnectReadOnly(otherPath);
        facts = Inspect(other.get());
    } catch (const SqlFailure& f) {
        if ((f.code & 0xFF) == SQLITE_NOTADB)
            return Failure(LibraryFailure::Foreign, cannot + "it is not a Pelorin library (" + f.message + ")");
        return Failure(LibraryFailure::CannotOpen, cannot + f.message);
    }
    if (!facts.Pelorin()) return Failure(LibraryFailure::Foreign, cannot + "it is not a Pelorin library");
    if (!facts.KnownVersion())
        return Failure(LibraryFailure::Foreign, cannot + "its library version " + std::to_string(facts.version) +
                                                    " is not one this Pelorin reads (1 to " +
                                                    std::to_string(kLibraryVersion) + ")");
    // Asked last, because it may run the health check and the day's backup, which a file refused
    // above should not set off.
    if (auto w = Writable(); !w) return w.error();
    return MergeFrom(other.get(), otherPath);
}

namespace {

// A sound of another library, as far as it could be read.
struct OtherSound {
    SoundId id = 0;
    bool starred = false;
    std::string note;
    std::optional<Bytes> bytes;
    std::vector<Sighting> sightings;
};

// Every sound id that any of the other library's tables names, each table
// read as far as it can be: a damaged page ends one listing, not all.
std::set<SoundId> OtherIds(sqlite3* other, std::vector<std::string>& problems) {
    std::set<SoundId> ids;
    // The set joins the three listings, so a sound whose own row is lost is still tried if a
    // message or sighting names it. Ids 1, 2 from one table and 2, 3 from another give 1, 2, 3.
    for (const char* sql : {"SELECT id FROM sound", "SELECT sound_id FROM message", "SELECT sound_id FROM sighting"}) {
        try {
            Statement s(other, sql);
            while (s.Step()) ids.insert(s.Int(0));
        } catch (const SqlFailure& f) {
            problems.push_back("part of it could not be read (" + f.message + ")");
        }
    }
    return ids;
}

OtherSound ReadOther(sqlite3* other, SoundId id) {
    OtherSound sound;
    sound.id = id;
    // With no FROM clause this gives exactly one row whatever is missing: a lost row shows as NULL
    // in its column. That is why Step's answer is not looked at, and why bytes stay unset when
    // there is no message.
    Statement s(other,
                "SELECT (SELECT starred FROM sound WHERE id = ?1), (SELECT note FROM sound WHERE id = ?1),"
                " (SELECT bytes FROM message WHERE sound_id = ?1)");
    s.Bind(1, id);
    s.Step();
    sound.starred = s.Int(0) != 0;
    sound.note = s.Text(1);
    if (!s.IsNull(2)) sound.bytes = s.Blob(2);
    Statement sightings(other, std::string("SELECT time, ") + kOriginColumns +
                                   " FROM sighting WHERE sound_id = ?1 ORDER BY id");
    sightings.Bind(1, id);
    while (sightings.Step()) sound.sightings.push_back({FromMillis(sightings.Int(0)), ReadOrigin(sightings, 1)});
    return sound;
}

}  // namespace

LibraryResult<MergeReport> SoundLibrary::MergeFrom(sqlite3* other, const std::string& name) {
    MergeReport report;
    const std::set<SoundId> ids = OtherIds(other, report.skipped);
    std::vector<OtherSound> batch;
    const auto flush = [&]() -> LibraryResult<void> {
        if (batch.empty()) return {};
        return Guarded("merge the sounds", [&]() -> LibraryResult<void> {
            WriteTransaction tx(m_db.get());
            SoundWriter writer(m_db.get());
            // IS matches NULL with NULL, where = would not, so a sighting with unset origin fields
            // is recognised and not added twice. BindOrigin fills the ten places from ?3 on.
            Statement known(m_db.get(), std::string("SELECT 1 FROM sighting WHERE sound_id = ?1 AND time = ?2") +
                                            " AND origin = ?3 AND seed IS ?4 AND draw IS ?5 AND morph IS ?6" +
                                            " AND date_text IS ?7 AND path IS ?8 AND generation IS ?9" +
                                            " AND parents IS ?10 AND amount IS ?11 AND locks IS ?12");
            MergeReport added;
            for (OtherSound& sound : batch) {
                std::optional<SoundId> target = writer.Find(*sound.bytes);
                if (!target) ++added.added;
                // A sound without sightings (a damaged table) came from the
                // other library now.
                if (sound.sightings.empty()) sound.sightings.push_back({m_clock(), Origin::ImportedFrom(name)});
                for (const Sighting& sighting : sound.sightings) {
                    // A sound not yet here has no target for its first sighting, so Add creates
                    // it; later sightings are then compared with those just stored. A new sound
                    // with 3 different sightings counts 1 added and 3 sightings; a known one that
                    // has 2 of them counts 1 sighting.
                    if (target) {
                        known.Bind(1, *target).Bind(2, Millis(sighting.time));
                        BindOrigin(known, 3, sighting.origin);
                        const bool there = known.Step();
                        known.Reset();
                        if (there) continue;
                    }
                    target = writer.Add({*sound.bytes, sighting.origin, sighting.time}).id;
                    ++added.sightings;
                }
                // The target is set by now: the list of sightings was not empty, so Find or Add
                // has supplied an id.
                JoinStarAndNote(m_db.get(), *target, sound.starred, sound.note);
            }
            tx.Commit();
            report.sounds += batch.size();
            report.added += added.added;
            report.sightings += added.sightings;
            batch.clear();
            return {};
        });
    };
    for (const SoundId id : ids) {
        try {
            OtherSound sound = ReadOther(other, id);
            // flush dereferences bytes without asking, so a sound may join the batch only after
            // this check.
            const std::string damage = DamageOf(id, sound.bytes ? &*sound.bytes : nullptr);
            if (!damage.empty()) {
                report.skipped.push_back(damage);
                continue;
            }
            batch.push_back(std::move(sound));
        } catch (const SqlFailure& f) {
            report.skipped.push_back("sound " + std::to_string(id) + " could not be read (" + f.message + ")");
            continue;
        }
        if (batch.size() < kImportBatch) continue;
        if (const LibraryResult<void> done = flush(); !done) return done.error();
        std::this_thread::sleep_for(kImportPause);
    }
    if (const LibraryResult<void> done = flush(); !done) return done.error();
    // Comes after the last flush, when the sounds taken over are committed. If it fails, they
    // stay; a second merge finds them by their bytes and adds no sighting that is already there.
    const LibraryResult<void> labels = Guarded("merge the tags and lists", [&]() -> LibraryResult<void> {
        MergeLabels(other, m_db.get());
        return {};
    });
    if (!labels) return labels.error();
    return report;
}
