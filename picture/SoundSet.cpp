/*
 * Keeps sounds in parallel arrays sorted by id and answers which are nearest or share their
 * values. One index means the same sound in all five arrays, so Add and Remove must change them
 * together. Nearest compares codes, while FindSound, SameValues and SameValuesAs compare hashes
 * alone. Adding or removing a sound shifts the indices after it, so an index holds only until the
 * next such change; an id stays valid for IndexOf.
 */
#include "SoundSet.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>

namespace picture {

// Codes take m_width bytes a sound, the other arrays one element.
void SoundSet::Reserve(std::size_t count) {
    m_ids.reserve(count);
    m_codes.reserve(count * m_width);
    m_hashes.reserve(count);
    m_origins.reserve(count);
    m_starred.reserve(count);
}

void SoundSet::Add(SoundKey id, const nl3::Values& values, OriginKind origin, bool starred) {
    // The comparison is strict, so an id equal to the last one goes on to the replacing branch
    // instead of being stored twice.
    if (m_ids.empty() || m_ids.back() < id) {
        // The usual case, ids ascending: packed straight into place.
        m_ids.push_back(id);
        m_codes.resize(m_codes.size() + m_width);
        // The address is taken after the resize, which may have moved the block; the code goes
        // into the last m_width bytes.
        PackCode(values, m_codes.data() + m_codes.size() - m_width);
        m_hashes.push_back(HashValues(values));
        m_origins.push_back(origin);
        m_starred.push_back(starred ? 1 : 0);
        return;
    }
    // The first id not below the new one marks its place: among 10, 20, 40, id 30 gets index 2,
    // and its code starts at byte 2 * m_width.
    const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    const auto index = static_cast<std::ptrdiff_t>(at - m_ids.begin());
    if (at != m_ids.end() && *at == id) {
        PackCode(values, m_codes.data() + index * static_cast<std::ptrdiff_t>(m_width));
        m_hashes[static_cast<std::size_t>(index)] = HashValues(values);
        m_origins[static_cast<std::size_t>(index)] = origin;
        m_starred[static_cast<std::size_t>(index)] = starred ? 1 : 0;
        return;
    }
    std::vector<std::uint8_t> code(m_width);
    PackCode(values, code.data());
    // This insertion invalidates `at`, so the other arrays go by `index`, computed beforehand.
    m_ids.insert(at, id);
    m_codes.insert(m_codes.begin() + index * static_cast<std::ptrdiff_t>(m_width), code.begin(), code.end());
    m_hashes.insert(m_hashes.begin() + index, HashValues(values));
    m_origins.insert(m_origins.begin() + index, origin);
    m_starred.insert(m_starred.begin() + index, starred ? 1 : 0);
}

bool SoundSet::Remove(SoundKey id) {
    const std::optional<std::size_t> found = IndexOf(id);
    if (!found) return false;
    const auto index = static_cast<std::ptrdiff_t>(*found);
    const auto width = static_cast<std::ptrdiff_t>(m_width);
    m_ids.erase(m_ids.begin() + index);
    m_codes.erase(m_codes.begin() + index * width, m_codes.begin() + (index + 1) * width);
    m_hashes.erase(m_hashes.begin() + index);
    m_origins.erase(m_origins.begin() + index);
    m_starred.erase(m_starred.begin() + index);
    return true;
}

bool SoundSet::SetStarred(SoundKey id, bool starred) {
    const std::optional<std::size_t> index = IndexOf(id);
    if (!index) return false;
    m_starred[*index] = starred ? 1 : 0;
    return true;
}

std::optional<std::size_t> SoundSet::IndexOf(SoundKey id) const {
    const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    // The search stops at the next larger id when the wanted one is absent: 30 among 10, 20, 40
    // lands on 40.
    if (at == m_ids.end() || *at != id) return std::nullopt;
    return static_cast<std::size_t>(at - m_ids.begin());
}

std::vector<Neighbour> Nearest(const SoundSet& sounds, std::size_t index, std::size_t count) {
    // A count of 0 must leave here, since the loop would otherwise read the top of an empty heap.
    if (count == 0 || index >= sounds.Size()) return {};
    // (squared distance, index): the heap's top is the farthest kept so far.
    using Entry = std::pair<std::uint32_t, std::size_t>;
    std::priority_queue<Entry> kept;
    const std::uint8_t* from = sounds.Code(index);
    const std::size_t width = sounds.Width();
    for (std::size_t i = 0; i < sounds.Size(); ++i) {
        if (i == index) continue;
        const Entry e{SquaredDistance(from, sounds.Code(i), width), i};
        // The heap fills up first; then a nearer sound pushes out the farthest. With a count of 2
        // and distances 9, 4, 1, the 1 replaces the 9. Pairs of equal distance compare by index,
        // which follows the id order.
        if (kept.size() < count) {
            kept.push(e);
        } else if (e < kept.top()) {
            kept.pop();
            kept.push(e);
        }
    }
    std::vector<Neighbour> nearest(kept.size());
    // The heap gives up its farthest entry first, so the result is filled from the back. A squared
    // distance of 2601 becomes 51 / 255 = 0.2.
    for (std::size_t k = kept.size(); k-- > 0; kept.pop())
        nearest[k] = {sounds.Id(kept.top().second), std::sqrt(static_cast<double>(kept.top().first)) / 255.0};
    return nearest;
}

std::optional<std::size_t> FindSound(const SoundSet& sounds, const ValuesHash& hash, SoundKey preferred) {
    // A preferred sound that is gone or has other values now falls through to the scan, which
    // finds the lowest matching id.
    if (const std::optional<std::size_t> kept = sounds.IndexOf(preferred); kept && sounds.Hash(*kept) == hash)
        return kept;
    for (std::size_t i = 0; i < sounds.Size(); ++i)
        if (sounds.Hash(i) == hash) return i;
    return std::nullopt;
}

std::vector<std::vector<SoundKey>> SameValues(const SoundSet& sounds) {
    std::vector<std::size_t> order(sounds.Size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // By hash, then by id, so each group comes out with its ids ascending.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sounds.Hash(a) != sounds.Hash(b) ? sounds.Hash(a) < sounds.Hash(b) : a < b;
    });
    std::vector<std::vector<SoundKey>> groups;
    for (std::size_t i = 0; i < order.size();) {
        // [i, j) is a run of equal hashes; a run of one is skipped.
        std::size_t j = i + 1;
        while (j < order.size() && sounds.Hash(order[j]) == sounds.Hash(order[i])) ++j;
        if (j - i > 1) {
            std::vector<SoundKey>& group = groups.emplace_back();
            for (std::size_t k = i; k < j; ++k) group.push_back(sounds.Id(order[k]));
        }
        i = j;
    }
    // The groups arrive in hash order. They share no ids, so comparing them is settled by their
    // first ids.
    std::sort(groups.begin(), groups.end());
    return groups;
}

std::vector<SoundKey> SameValuesAs(const SoundSet& sounds, std::size_t index) {
    std::vector<SoundKey> same;
    // `index` must be below Size(), as Hash does not check it.
    for (std::size_t i = 0; i < sounds.Size(); ++i)
        if (i != index && sounds.Hash(i) == sounds.Hash(index)) same.push_back(sounds.Id(i));
    return same;
}

}  // namespace picture
