// The library's sounds packed for the map and for "more like this": each
// sound's code (Features.h) in one block of memory, with its id, the hash of
// its values, where it came from and its star. A million sounds take about
// 360 MB; a scan over all of them touches nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Features.h"
#include "Origin.h"

namespace picture {

using SoundKey = std::int64_t;  // the library's SoundId

class SoundSet {
public:
    // Adds a sound. Ids should come in ascending order (as the library hands
    // them out); one that does not is put in its place, at a cost. An id
    // that is there already has its values replaced.
    void Add(SoundKey id, const nl3::Values& values, OriginKind origin, bool starred);
    // Takes a sound out (the library removed it); false when it is not there.
    bool Remove(SoundKey id);
    // Changes a sound's star; false when the id is not there.
    bool SetStarred(SoundKey id, bool starred);
    void Reserve(std::size_t count);

    std::size_t Size() const { return m_ids.size(); }
    std::size_t Width() const { return m_width; }
    SoundKey Id(std::size_t index) const { return m_ids[index]; }
    const std::uint8_t* Code(std::size_t index) const { return m_codes.data() + index * m_width; }
    const ValuesHash& Hash(std::size_t index) const { return m_hashes[index]; }
    OriginKind Origin(std::size_t index) const { return m_origins[index]; }
    bool Starred(std::size_t index) const { return m_starred[index] != 0; }

    // The index of a sound, by its id.
    std::optional<std::size_t> IndexOf(SoundKey id) const;

    // How many of the library's sounds were left out because their stored
    // bytes are damaged: an answer from this set says so.
    std::size_t DamagedLeftOut() const { return m_damagedLeftOut; }
    void SetDamagedLeftOut(std::size_t count) { m_damagedLeftOut = count; }

private:
    std::size_t m_width = CodeWidth();
    std::vector<SoundKey> m_ids;  // ascending
    std::vector<std::uint8_t> m_codes;
    std::vector<ValuesHash> m_hashes;
    std::vector<OriginKind> m_origins;
    std::vector<std::uint8_t> m_starred;
    std::size_t m_damagedLeftOut = 0;
};

struct Neighbour {
    SoundKey id = 0;
    double distance = 0;  // in the 0..1 scale of every column
    friend bool operator==(const Neighbour&, const Neighbour&) = default;
};

// The `count` sounds nearest to the one at `index`, nearest first, itself
// left out (a sound with the same values is at distance 0). Equal distances
// go by id. One pass over the codes with a bounded heap.
std::vector<Neighbour> Nearest(const SoundSet& sounds, std::size_t index, std::size_t count);

// Where the sound with these values is: `preferred` when it has them (the
// sound the session kept last: of several with the same values under other
// names, that one), else the first that has them; none when no sound does.
std::optional<std::size_t> FindSound(const SoundSet& sounds, const ValuesHash& hash, SoundKey preferred);

// Groups of sounds whose 234 values are equal, so that only their names
// (or the bytes around the values) differ: each group's ids ascending, the
// groups by their first id. Sounds with a value of their own are in none.
std::vector<std::vector<SoundKey>> SameValues(const SoundSet& sounds);
// The other sounds with the same values as the one at `index`, ids
// ascending.
std::vector<SoundKey> SameValuesAs(const SoundSet& sounds, std::size_t index);

}  // namespace picture
