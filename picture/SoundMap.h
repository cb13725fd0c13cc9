// The library map: every sound a point in two dimensions, near where similar
// sounds lie. The two dimensions are the first two principal components of
// the sounds' codes (Features.h): the directions in which the library's
// sounds differ most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "SoundSet.h"

namespace picture {

struct MapPoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

// The two axes of the map: the mean code and the first two principal
// components, each a unit vector in the 0..1 scale of the columns.
class MapAxes {
public:
    // At most this many sounds, evenly spread over the library, give the
    // axes: their covariance is as good as everyone's for the two widest
    // directions, and the work stays at about a fifth of a second however
    // big the library is.
    static constexpr std::size_t kSample = 10000;

    // The axes of `count` feature vectors of `width` numbers each (row after
    // row). Each axis points so that its largest component is positive, so
    // the same sounds always give the same map. With fewer than two vectors,
    // or no spread, the axes are the first two columns.
    static MapAxes FromFeatures(std::span<const float> features, std::size_t count, std::size_t width);
    // The axes of the sounds' codes, from at most kSample of them.
    static MapAxes FromSounds(const SoundSet& sounds);

    MapPoint Place(const std::uint8_t* code) const;
    // The sounds from `first` on placed into `out` (one point each), many at
    // a time as one matrix product: a tenth of the time of one by one. A
    // point may differ from Place's in its last bits.
    void PlaceFrom(const SoundSet& sounds, std::size_t first, std::span<MapPoint> out) const;

    std::size_t Width() const { return m_mean.size(); }
    std::span<const float> Mean() const { return m_mean; }
    std::span<const float> First() const { return m_first; }
    std::span<const float> Second() const { return m_second; }

private:
    std::vector<float> m_mean, m_first, m_second;
};

// Every sound of a SoundSet placed on the map, in the set's order. It takes
// in new sounds by placing them on the axes it has; the axes are computed
// again only when asked (Recompute) or when the library has grown by half
// since they were computed (NeedsNewAxes), since new sounds can open new
// directions of their own. Growing from 1,000 to 1,500 sounds, or from
// 100,000 to 150,000, recomputes once.
class SoundMap {
public:
    SoundMap() = default;
    explicit SoundMap(const SoundSet& sounds) { Recompute(sounds); }

    // New axes from the sounds, and every sound placed again.
    void Recompute(const SoundSet& sounds);
    // Brings the map up to the set after sounds were added or removed:
    // recomputes when NeedsNewAxes, or else places the new sounds on the axes
    // it has (only those, when they came after the others, as the library's
    // ids do; every sound after a removal or an id in between). A sound
    // whose values were replaced in place moves on the next Recompute.
    void Update(const SoundSet& sounds);
    bool NeedsNewAxes(const SoundSet& sounds) const { return sounds.Size() * 2 > m_basis * 3 || m_basis == 0; }

    const MapAxes& Axes() const { return m_axes; }
    std::span<const MapPoint> Points() const { return m_points; }
    // How many sounds there were when the axes were computed.
    std::size_t Basis() const { return m_basis; }

private:
    void PlaceFrom(const SoundSet& sounds, std::size_t first);

    MapAxes m_axes;
    std::vector<MapPoint> m_points;
    std::size_t m_basis = 0;
    std::optional<SoundKey> m_lastId;  // the last sound placed
};

}  // namespace picture
