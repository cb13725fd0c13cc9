// Where the map's points land on the screen, and finding points from the
// mouse and the arrow keys. Pixels count right and down, as on the screen;
// map coordinates run the same way.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "SoundMap.h"

namespace picture {

struct MapBounds {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The smallest rectangle around the points (all zero for none).
MapBounds BoundsOf(std::span<const MapPoint> points);

// pixel = (point - centre) * scale + (width / 2, height / 2): the map's
// `centre` sits in the middle of a view of width × height pixels.
class MapView {
public:
    MapView() = default;
    MapView(MapPoint centre, double scale, double width, double height)
        : m_centre(centre), m_scale(scale), m_width(width), m_height(height) {}

    // The whole of `bounds` in the view, `margin` pixels from each edge.
    static MapView Fit(const MapBounds& bounds, double width, double height, double margin = 12);

    MapPoint ToPixel(MapPoint p) const;
    MapPoint ToMap(MapPoint pixel) const;

    // Zoomed by `factor` (2: twice as close) about `anchor`: the map point
    // under that pixel stays under it.
    MapView Zoomed(double factor, MapPoint anchor) const;
    // The map moved by (dx, dy) pixels, as a drag moves it.
    MapView Panned(double dx, double dy) const;
    // The same view when `point` lies in it (edges included), else the map
    // moved to put the point in the middle, the scale kept: where an arrow
    // key walked to stays in sight.
    MapView Revealing(MapPoint point) const;
    // The same map in a view of another size, its centre kept.
    MapView Resized(double width, double height) const { return MapView(m_centre, m_scale, width, height); }

    MapPoint Centre() const { return m_centre; }
    double Scale() const { return m_scale; }
    double Width() const { return m_width; }
    double Height() const { return m_height; }

private:
    MapPoint m_centre;
    double m_scale = 1;
    double m_width = 0, m_height = 0;
};

// The point nearest to `pixel`, if it lies within `radius` pixels; among
// points at the same spot, the first.
std::optional<std::size_t> HitTest(std::span<const MapPoint> points, const MapView& view, MapPoint pixel,
                                   double radius);

// The points inside the rectangle between two pixels (a rubber band,
// dragged either way, edges included), in the points' order.
std::vector<std::size_t> PointsWithin(std::span<const MapPoint> points, const MapView& view, MapPoint corner,
                                      MapPoint otherCorner);

// How many pixels a side each sound's dot takes on a map of `count` sounds:
// a few sounds are easy to see and to point at, many stay apart.
int DotSize(std::size_t count);

enum class Direction { Left, Right, Up, Down };

// Where an arrow key walks from the point `from`: the nearest point that
// lies within 45 degrees of that direction; when there is none, the nearest
// point anywhere ahead (in the half-plane of that direction). Nothing at
// the map's edge. Points at `from`'s own spot are not ahead of it.
std::optional<std::size_t> Walk(std::span<const MapPoint> points, std::size_t from, Direction direction);

}  // namespace picture
