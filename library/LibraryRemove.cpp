/*
 * Takes sounds out of the library and puts them back from what was taken. Remove copies a sound's
 * row, message, sightings and labels into a RemovedSound before it deletes them, and Restore works
 * from that copy alone. Each handles its whole list in one WriteTransaction and commits after the
 * last sound. The marks in the shown table are not copied, so Restore does not bring them back.
 */
#include "SoundLibrary.h"

#include "Labels.h"
#include "LibraryDb.h"

// Removing sounds, and putting them back on undo.

using namespace libdb;

LibraryResult<std::vector<RemovedSound>> SoundLibrary::Remove(const std::vector<SoundId>& ids) {
    if (auto w = Writable(); !w) return w.error();
    return Guarded("remove the sounds", [&]() -> LibraryResult<std::vector<RemovedSound>> {
        WriteTransaction tx(m_db.get());
        std::vector<RemovedSound> removed;
        for (const SoundId id : ids) {
            std::optional<LibrarySound> sound = ReadSound(m_db.get(), id);
            // An id listed twice ends here too: its row is already gone the second time, and the
            // call returns before Commit.
            if (!sound) return NoSound(id);
            RemovedSound r{std::move(*sound), {}, {}};
            // The sightings' own ids are kept as well, because the order of the ids decides which
            // sighting gives the sound its origin.
            Statement sightings(m_db.get(), std::string("SELECT id, time, ") + kOriginColumns +
                                                " FROM sighting WHERE sound_id = ?1 ORDER BY id");
            sightings.Bind(1, id);
            while (sightings.Step())
                r.sightings.push_back({sightings.Int(0), {FromMillis(sightings.Int(1)), ReadOrigin(sightings, 2)}});
            r.labels = ReadKeptLabels(m_db.get(), id);
            // A sound the window showed is in its history too: that goes with it.
            for (const char* sql : {"DELETE FROM shown WHERE sighting_id IN (SELECT id FROM sighting WHERE sound_id = ?1)",
                                    "DELETE FROM sighting WHERE sound_id = ?1",
                                    "DELETE FROM message WHERE sound_id = ?1", "DELETE FROM sound WHERE id = ?1"}) {
                // The order matters: the first statement finds its marks through the sighting
                // table, so it must run before the sightings are deleted. The sound's own row,
                // whose id the other tables carry, goes last.
                Statement s(m_db.get(), sql);
                s.Bind(1, id).Run();
            }
            removed.push_back(std::move(r));
        }
        tx.Commit();
        return removed;
    });
}

LibraryResult<std::vector<SoundId>> SoundLibrary::Restore(const std::vector<RemovedSound>& removed) {
    if (auto w = Writable(); !w) return w.error();
    return Guarded("put the sounds back", [&]() -> LibraryResult<std::vector<SoundId>> {
        WriteTransaction tx(m_db.get());
        SoundWriter writer(m_db.get());
        std::vector<SoundId> ids;
        for (const RemovedSound& r : removed) {
            const SoundRow& row = r.sound.row;
            SoundId target = row.id;
            // The same message may have been stored again since the removal. If sound 7 was
            // removed and its message is now sound 12, the star, note, sightings and labels of 7
            // all go to 12, and 12 is the id returned.
            if (const std::optional<SoundId> existing = writer.Find(r.sound.message)) {
                target = *existing;
                // Nothing of either is lost.
                JoinStarAndNote(m_db.get(), target, row.starred, row.note);
            } else {
                // The sound returns under its old id. last_seen and origin are not set here:
                // RefreshFromSightings fills them once the sightings are in.
                Statement sound(m_db.get(), "INSERT INTO sound (id, name, starred, note) VALUES (?1, ?2, ?3, ?4)");
                sound.Bind(1, row.id)
                    .Bind(2, row.name)
                    .Bind(3, std::int64_t{row.starred ? 1 : 0})
                    .Bind(4, row.note)
                    .Run();
                Statement message(m_db.get(), "INSERT INTO message (sound_id, bytes) VALUES (?1, ?2)");
                message.Bind(1, row.id).BindBlob(2, r.sound.message).Run();
            }
            Statement sighting(m_db.get(), std::string("INSERT INTO sighting (id, sound_id, time, ") + kOriginColumns +
                                               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
            for (const RemovedSound::Kept& k : r.sightings) {
                sighting.Bind(1, k.id).Bind(2, target).Bind(3, Millis(k.sighting.time));
                // The origin takes ten parameters, 4 to 13, after the id, the sound and the time.
                BindOrigin(sighting, 4, k.sighting.origin);
                sighting.Run();
                // SQLite refuses new values for a statement that has been stepped and not reset.
                sighting.Reset();
            }
            // Must follow the inserts above, since it works out the columns from the sightings now
            // in the table.
            RefreshFromSightings(m_db.get(), target);
            RestoreKeptLabels(m_db.get(), target, r.labels);
            ids.push_back(target);
        }
        tx.Commit();
        return ids;
    });
}
