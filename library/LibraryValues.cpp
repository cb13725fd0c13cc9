#include "LibraryValues.h"

#include "PatchMessage.h"
#include "Sqlite.h"

std::size_t ReadEachSoundValues(sqlite3* db, const std::function<void(const SoundValues&)>& visit,
                                std::size_t* damaged) {
    // The message's rowid is the sound's id: a join in id order reads both
    // tables front to back.
    Statement s(db,
                "SELECT s.id, s.origin, s.starred, m.bytes FROM sound s CROSS JOIN message m ON m.sound_id = s.id"
                " ORDER BY s.id");
    SoundValues sound;
    nl3::Body body{};
    std::size_t count = 0;
    while (s.Step()) {
        const std::vector<unsigned char> bytes = s.Blob(3);
        // The same test as the library's list: a sound it names damaged is
        // never drawn or compared.
        if (CheckPatchMessage(bytes.data(), bytes.size()).status != PatchCheck::Ok ||
            nl3::DecodeBody(bytes.data() + nl3::kDataOffset, body, sound.values) != nl3::DecodeStatus::Ok) {
            if (damaged != nullptr) ++*damaged;
            continue;
        }
        sound.id = s.Int(0);
        sound.origin = OriginKindFromName(s.Text(1)).value_or(OriginKind::Other);
        sound.starred = s.Int(2) != 0;
        visit(sound);
        ++count;
    }
    return count;
}
