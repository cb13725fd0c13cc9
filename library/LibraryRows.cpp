/*
 * Turns sounds, origins and times into table rows and back, and holds the library's calls for
 * storing sounds and reading them. A message is kept with its sound, while each time and origin
 * belongs to a sighting; the sound's last_seen and origin columns are derived from those
 * sightings. Store, StoreShown and StoreAll all lead to Keep, which checks the messages and then
 * writes through SoundWriter. On the way back, ReadRow records damage in the row instead of
 * failing, and it is Get that turns it into an error.
 */
#include "SoundLibrary.h"

#include "LibraryDb.h"
#include "PatchMessage.h"

// Rows and sightings: keeping sounds, and reading them back one by one.

using namespace libdb;

// Cut to whole milliseconds, the unit Millis writes, so a time reads back from the database as it
// was stored.
LibraryTime LibraryNow() {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

namespace libdb {

// Reads at kNameOffset without looking at the message's length, so the message must have passed
// CheckSound first.
std::string NameOf(const Bytes& message) {
    nl3::NameField field{};
    nl3::CopyReceivedName(field, message.data() + nl3::kNameOffset);
    std::string name = nl3::PrintableName(field);
    // "Bass  " is cut after its last letter. For a name of spaces only, find_last_not_of gives
    // npos, and npos + 1 wraps to 0, so the whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// Empty means the message is a sound; a value is the description of what is wrong with it.
std::optional<std::string> CheckSound(const Bytes& message) {
    const PatchCheckResult check = CheckPatchMessage(message.data(), message.size());
    if (check.status == PatchCheck::Ok) return std::nullopt;
    return Describe(check, message.size());
}

// Why the stored bytes of sound `id` are not a sound (null: none are
// stored); empty when they are one.
std::string DamageOf(std::int64_t id, const Bytes* stored) {
    const std::string which = "sound " + std::to_string(id) + " is damaged: ";
    if (stored == nullptr) return which + "its bytes are missing";
    if (const auto problem = CheckSound(*stored)) return which + "its stored bytes are not a sound (" + *problem + ")";
    return {};
}

std::int64_t Millis(LibraryTime t) {
    return t.time_since_epoch().count();
}
LibraryTime FromMillis(std::int64_t ms) {
    return LibraryTime(std::chrono::milliseconds(ms));
}



namespace {

// NULL keeps a missing value apart from a real 0, such as a seed of 0.
void BindOptional(Statement& s, int index, const std::optional<std::int64_t>& value) {
    if (value)
        s.Bind(index, *value);
    else
        s.BindNull(index);
}

}  // namespace

// Fills ten parameters, `first` to `first + 9`, in the order of kOriginColumns. ReadOrigin reads
// the same order, so a new column has to be added to all three and to the placeholders of the
// statements that insert sightings. Empty texts and lists are stored as NULL.
void BindOrigin(Statement& s, int first, const Origin& origin) {
    s.Bind(first, std::string_view(OriginKindName(origin.kind)));
    BindOptional(s, first + 1, origin.seed);
    BindOptional(s, first + 2, origin.draw);
    if (origin.morph)
        s.Bind(first + 3, MorphText(*origin.morph));
    else
        s.BindNull(first + 3);
    if (origin.dateText.empty())
        s.BindNull(first + 4);
    else
        s.Bind(first + 4, origin.dateText);
    if (origin.path.empty())
        s.BindNull(first + 5);
    else
        s.Bind(first + 5, origin.path);
    BindOptional(s, first + 6, origin.generation);
    if (origin.parents.empty())
        s.BindNull(first + 7);
    else
        s.Bind(first + 7, IdListText(origin.parents));
    BindOptional(s, first + 8, origin.amount);
    if (origin.locks.empty())
        s.BindNull(first + 9);
    else
        s.Bind(first + 9, origin.locks);
}

// The counterpart of BindOrigin, but `first` is a result column, counted from 0, where
// BindOrigin's is a parameter, counted from 1. Values that cannot be read do not fail the row: an
// unknown kind becomes Other, and an unreadable list of parents becomes an empty one.
Origin ReadOrigin(const Statement& s, int first) {
    Origin o;
    o.kind = OriginKindFromName(s.Text(first)).value_or(OriginKind::Other);
    if (!s.IsNull(first + 1)) o.seed = s.Int(first + 1);
    if (!s.IsNull(first + 2)) o.draw = s.Int(first + 2);
    if (!s.IsNull(first + 3)) o.morph = MorphFromText(s.Text(first + 3));
    o.dateText = s.Text(first + 4);
    o.path = s.Text(first + 5);
    if (!s.IsNull(first + 6)) o.generation = s.Int(first + 6);
    o.parents = IdListFromText(s.Text(first + 7)).value_or(std::vector<std::int64_t>{});
    if (!s.IsNull(first + 8)) o.amount = s.Int(first + 8);
    o.locks = s.Text(first + 9);
    return o;
}

// A list row: the sound's own columns, how often it was seen, and its first

SoundRow ReadRow(const Statement& s) {
    // The numbers follow the columns of kRowSelect: 0 to 5 here, the origin's ten in 6 to 15, and
    // the message at kRowBytes. A change to that select must be matched here.
    SoundRow row;
    row.id = s.Int(0);
    row.lastSeen = FromMillis(s.Int(1));
    row.name = s.Text(2);
    row.starred = s.Int(3) != 0;
    row.note = s.Text(4);
    row.timesSeen = s.Int(5);
    row.origin = ReadOrigin(s, 6);
    const Bytes bytes = s.Blob(kRowBytes);
    // NULL is passed on as a null pointer, so that missing bytes are reported as missing and not
    // as bytes that fail the check.
    row.damage = DamageOf(row.id, s.IsNull(kRowBytes) ? nullptr : &bytes);
    return row;
}

// Gives nothing only when there is no row for the id. A damaged sound is still returned, with the
// reason in row.damage, which lets Remove take it out.
std::optional<LibrarySound> ReadSound(sqlite3* db, SoundId id) {
    Statement s(db, std::string(kRowSelect) + " FROM sound s" + kRowJoin + " WHERE s.id = ?1");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return LibrarySound{ReadRow(s), s.Blob(kRowBytes)};
}

LibraryError NoSound(SoundId id) {
    return Failure(LibraryFailure::NotFound, "there is no sound " + std::to_string(id) + " in the library");
}

// Adds sightings (and sounds new to the library) inside the caller's

// The sound's list columns that follow from its sightings.
void RefreshFromSightings(sqlite3* db, SoundId id) {
    // The two columns follow different orders: last_seen is the latest time, origin that of the
    // lowest sighting id. With sighting 5 at time 900 and sighting 8 at time 300, last_seen is 900
    // and the origin comes from 5. Without sightings both subqueries give NULL.
    Statement s(db,
                "UPDATE sound SET last_seen = (SELECT max(time) FROM sighting WHERE sound_id = ?1),"
                " origin = (SELECT origin FROM sighting WHERE sound_id = ?1 ORDER BY id LIMIT 1) WHERE id = ?1");
    s.Bind(1, id).Run();
}


// A star from either, and both notes, joined; a note already there (as
// the whole note or one of the joined ones) is not added again.
void JoinStarAndNote(sqlite3* db, SoundId target, bool starred, const std::string& note) {
    // Both sides are wrapped in ' / ' so that only a whole note matches. With "bass / warm"
    // stored, "warm" is found and changes nothing, while "war" is not found and gives "bass / warm
    // / war". The larger of the two stars wins, so a star is never taken away here.
    Statement s(db,
                "UPDATE sound SET starred = max(starred, ?2), note = CASE"
                " WHEN note = '' THEN ?3"
                " WHEN ?3 = '' OR instr(' / ' || note || ' / ', ' / ' || ?3 || ' / ') > 0 THEN note"
                " ELSE note || ' / ' || ?3 END"
                " WHERE id = ?1");
    s.Bind(1, target).Bind(2, std::int64_t{starred ? 1 : 0}).Bind(3, note).Run();
}


}  // namespace libdb

LibraryResult<Stored> SoundLibrary::Store(const Bytes& message, const Origin& origin, LibraryTime time) {
    LibraryResult<std::vector<Stored>> stored = StoreAll({NewSound{message, origin, time}});
    if (!stored) return stored.error();
    // Keep returns one Stored for each sound given, so a success here has exactly one.
    return stored->front();
}

// Unlike Store, also marks the sighting in the shown table, the history that RecentlySeen reads.
LibraryResult<Stored> SoundLibrary::StoreShown(const Bytes& message, const Origin& origin, LibraryTime time) {
    LibraryResult<std::vector<Stored>> stored = Keep({NewSound{message, origin, time}}, true);
    if (!stored) return stored.error();
    return stored->front();
}

LibraryResult<std::vector<Stored>> SoundLibrary::StoreAll(const std::vector<NewSound>& sounds) { return Keep(sounds, false); }

LibraryResult<std::vector<Stored>> SoundLibrary::Keep(const std::vector<NewSound>& sounds, bool shown) {
    if (auto w = Writable(); !w) return w.error();
    // Every message is checked before the transaction begins, so one bad message means none of the
    // list is stored.
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        if (const auto problem = CheckSound(sounds[i].message)) {
            // The second of three reads "cannot store sound 2 of 3: ..."; a single sound gets no
            // number.
            const std::string which =
                sounds.size() == 1 ? std::string() : std::string(" ") + std::to_string(i + 1) + " of " + std::to_string(sounds.size());
            return Failure(LibraryFailure::NotASound, "cannot store sound" + which + ": " + *problem);
        }
    }
    return Guarded("store the sound", [&]() -> LibraryResult<std::vector<Stored>> {
        WriteTransaction tx(m_db.get());
        SoundWriter writer(m_db.get());
        std::vector<Stored> stored;
        stored.reserve(sounds.size());
        for (const NewSound& sound : sounds) stored.push_back(writer.Add(sound));
        if (shown) {
            Statement mark(m_db.get(), "INSERT INTO shown (sighting_id) VALUES (?1)");
            for (const Stored& s : stored) {
                mark.Bind(1, s.sighting).Run();
                // Needed before the next Bind, as the statement is used again for each sighting.
                mark.Reset();
            }
        }
        tx.Commit();
        return stored;
    });
}

LibraryResult<LibrarySound> SoundLibrary::Get(SoundId id) {
    return Guarded("read the sound", [&]() -> LibraryResult<LibrarySound> {
        std::optional<LibrarySound> sound = ReadSound(m_db.get(), id);
        if (!sound) return NoSound(id);
        // The bytes of a damaged sound are not handed out; the caller gets the reason instead.
        if (!sound->row.damage.empty()) return Failure(LibraryFailure::Damaged, sound->row.damage);
        return std::move(*sound);
    });
}

LibraryResult<std::vector<Sighting>> SoundLibrary::Sightings(SoundId id) {
    return Guarded("read the sound's sightings", [&]() -> LibraryResult<std::vector<Sighting>> {
        Statement s(m_db.get(),
                    std::string("SELECT time, ") + kOriginColumns + " FROM sighting WHERE sound_id = ?1 ORDER BY id");
        s.Bind(1, id);
        std::vector<Sighting> sightings;
        while (s.Step()) sightings.push_back({FromMillis(s.Int(0)), ReadOrigin(s, 1)});
        // No sightings is taken to mean no such sound, so a success holds at least one.
        if (sightings.empty()) return NoSound(id);
        return sightings;
    });
}

LibraryResult<std::vector<SoundId>> SoundLibrary::StarredIds() {
    return Guarded("list the starred sounds", [&]() -> LibraryResult<std::vector<SoundId>> {
        // The id settles the order of sounds last seen in the same millisecond.
        Statement s(m_db.get(), "SELECT id FROM sound WHERE starred = 1 ORDER BY last_seen DESC, id DESC");
        std::vector<SoundId> ids;
        while (s.Step()) ids.push_back(s.Int(0));
        return ids;
    });
}

LibraryResult<std::vector<Bytes>> SoundLibrary::RecentlySeen(std::size_t limit) {
    return Guarded("read the sounds seen last", [&]() -> LibraryResult<std::vector<Bytes>> {
        // The limit counts marks, not sounds, and repeats are dropped only afterwards, so fewer
        // than `limit` can come back.
        Statement s(m_db.get(),
                    "SELECT sighting.sound_id, message.bytes FROM shown "
                    "JOIN sighting ON sighting.id = shown.sighting_id "
                    "JOIN message ON message.sound_id = sighting.sound_id "
                    "ORDER BY shown.sighting_id DESC LIMIT ?1");
        s.Bind(1, static_cast<std::int64_t>(limit));
        std::vector<Bytes> seen;
        SoundId last = 0;
        while (s.Step()) {
            // Only repeats in a row are dropped. Marks for sounds 7, 7, 3, 7 give 7, 3, 7.
            if (s.Int(0) == last) continue;
            last = s.Int(0);
            seen.push_back(s.Blob(1));
        }
        return seen;
    });
}

LibraryResult<std::size_t> SoundLibrary::EachSoundValues(const std::function<void(const SoundValues&)>& visit) {
    return Guarded("read the sounds' values", [&]() -> LibraryResult<std::size_t> {
        return ReadEachSoundValues(m_db.get(), visit);
    });
}

// Differs from the overload above only in handing on the address of `damaged`.
LibraryResult<std::size_t> SoundLibrary::EachSoundValues(const std::function<void(const SoundValues&)>& visit,
                                                         std::size_t& damaged) {
    return Guarded("read the sounds' values", [&]() -> LibraryResult<std::size_t> {
        return ReadEachSoundValues(m_db.get(), visit, &damaged);
    });
}
