/*
 * Converts between map units and pixels and finds points by pixel, rectangle or direction. A view
 * is never changed in place: zooming, panning and revealing each return a new MapView built from
 * the old one's centre, scale and size. HitTest and PointsWithin bring their pixels into map units
 * through ToMap once, then compare them with the points as stored. Walk needs no view, since it
 * measures in map units alone.
 */
#include "MapView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace picture {

namespace {

// Coordinates are widened before they are subtracted, so the differences are not rounded to float
// on the way.
double D(float f) { return static_cast<double>(f); }
float F(double d) { return static_cast<float>(d); }

}  // namespace

MapBounds BoundsOf(std::span<const MapPoint> points) {
    if (points.empty()) return {};
    // Starting from the first point matters: from the default zeros, points with x between 5 and 9
    // would get a left edge of 0.
    MapBounds b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const MapPoint& p : points) {
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.top = std::min(b.top, p.y);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

MapView MapView::Fit(const MapBounds& bounds, double width, double height, double margin) {
    const double spanX = D(bounds.right) - D(bounds.left);
    const double spanY = D(bounds.bottom) - D(bounds.top);
    // The floor of 1 keeps the scale positive when the margins use up the view: a width of 20 with
    // margins of 12 would leave -4.
    const double roomX = std::max(1.0, width - 2 * margin);
    const double roomY = std::max(1.0, height - 2 * margin);
    // A single point (or none) has no extent: any scale shows it.
    double scale = 1;
    // The tighter axis decides, and an axis without extent offers infinity so that the other one
    // wins. With 400 by 200 pixels of room, spans of 4 and 1 offer 100 and 200; the scale is 100
    // and y fills half its room.
    if (spanX > 0 || spanY > 0)
        scale = std::min(spanX > 0 ? roomX / spanX : std::numeric_limits<double>::infinity(),
                         spanY > 0 ? roomY / spanY : std::numeric_limits<double>::infinity());
    const MapPoint centre{F((D(bounds.left) + D(bounds.right)) / 2), F((D(bounds.top) + D(bounds.bottom)) / 2)};
    return MapView(centre, scale, width, height);
}

MapPoint MapView::ToPixel(MapPoint p) const {
    return {F((D(p.x) - D(m_centre.x)) * m_scale + m_width / 2), F((D(p.y) - D(m_centre.y)) * m_scale + m_height / 2)};
}

MapPoint MapView::ToMap(MapPoint pixel) const {
    return {F((D(pixel.x) - m_width / 2) / m_scale + D(m_centre.x)),
            F((D(pixel.y) - m_height / 2) / m_scale + D(m_centre.y))};
}

MapView MapView::Zoomed(double factor, MapPoint anchor) const {
    const MapPoint under = ToMap(anchor);
    // For a view 200 wide centred on 0 at scale 1, pixel 150 is over map x 50. Factor 2 moves the
    // centre to 50 - 50 / 2 = 25, and (50 - 25) * 2 + 100 is 150 again. The factor must not be 0,
    // as the new scale divides.
    const double scale = m_scale * factor;
    // The new centre puts `under` back at `anchor`.
    const MapPoint centre{F(D(under.x) - (D(anchor.x) - m_width / 2) / scale),
                          F(D(under.y) - (D(anchor.y) - m_height / 2) / scale)};
    return MapView(centre, scale, m_width, m_height);
}

MapView MapView::Panned(double dx, double dy) const {
    // The centre goes against the drag: 10 pixels to the right at scale 2 take it 5 map units to
    // the left.
    return MapView({F(D(m_centre.x) - dx / m_scale), F(D(m_centre.y) - dy / m_scale)},
                   m_scale, m_width, m_height);
}

MapView MapView::Revealing(MapPoint point) const {
    const MapPoint p = ToPixel(point);
    if (D(p.x) >= 0 && D(p.y) >= 0 && D(p.x) <= m_width && D(p.y) <= m_height) return *this;
    return MapView(point, m_scale, m_width, m_height);
}

std::optional<std::size_t> HitTest(std::span<const MapPoint> points, const MapView& view, MapPoint pixel,
                                   double radius) {
    // In map units, so that no point needs transforming: one pass over the
    // points, a fraction of a millisecond for 100,000.
    const MapPoint at = view.ToMap(pixel);
    // The radius becomes map units, then a square, so the loop needs no roots: 8 pixels at scale
    // 100 are 0.08 units.
    double best = radius / view.Scale();
    best *= best;
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double dx = D(points[i].x) - D(at.x);
        const double dy = D(points[i].y) - D(at.y);
        const double d = dx * dx + dy * dy;
        // A point exactly on the radius counts only while nothing is found; after that a point
        // must be strictly nearer, so ties keep the lower index.
        if (d < best || (!found && d <= best)) {
            best = d;
            found = i;
        }
    }
    return found;
}

std::vector<std::size_t> PointsWithin(std::span<const MapPoint> points, const MapView& view, MapPoint corner,
                                      MapPoint otherCorner) {
    const MapPoint a = view.ToMap(corner);
    const MapPoint b = view.ToMap(otherCorner);
    const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    std::vector<std::size_t> inside;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].x >= left && points[i].x <= right && points[i].y >= top && points[i].y <= bottom)
            inside.push_back(i);
    return inside;
}

std::optional<std::size_t> Walk(std::span<const MapPoint> points, std::size_t from, Direction direction) {
    // This also covers an empty span, where no index is valid.
    if (from >= points.size()) return std::nullopt;
    double ax = 0, ay = 0;
    switch (direction) {
        case Direction::Left: ax = -1; break;
        case Direction::Right: ax = 1; break;
        case Direction::Up: ay = -1; break;
        case Direction::Down: ay = 1; break;
    }
    std::optional<std::size_t> inCone, ahead;
    double bestCone = std::numeric_limits<double>::infinity();
    double bestAhead = bestCone;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double dx = D(points[i].x) - D(points[from].x);
        const double dy = D(points[i].y) - D(points[from].y);
        const double along = dx * ax + dy * ay;
        if (along <= 0) continue;
        // `along` is the distance in the walking direction and `across` the distance to its side,
        // so across <= along is the 45 degree cone. Walking right, an offset of (3, 2) is inside
        // it, while (2, 3) is merely ahead.
        const double across = std::abs(dx * ay - dy * ax);
        const double d = dx * dx + dy * dy;
        if (across <= along && d < bestCone) {
            bestCone = d;
            inCone = i;
        }
        if (d < bestAhead) {
            bestAhead = d;
            ahead = i;
        }
    }
    return inCone ? inCone : ahead;
}

int DotSize(std::size_t count) { return count <= 1000 ? 4 : count <= 5000 ? 3 : 2; }

}  // namespace picture
