// The map's principal components on fixtures whose answer is known, its
// growth, and finding points by mouse and arrow keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "MapView.h"
#include "RandomSounds.h"
#include "Sound.h"
#include "SoundMap.h"

namespace {

using picture::MapAxes;
using picture::MapPoint;

void ExpectAt(MapPoint p, MapPoint expected) {
    EXPECT_NEAR(p.x, expected.x, 1e-3F);
    EXPECT_NEAR(p.y, expected.y, 1e-3F);
}

void ExpectAxis(std::span<const float> axis, std::vector<double> expected) {
    ASSERT_EQ(axis.size(), expected.size());
    for (std::size_t i = 0; i < axis.size(); ++i) EXPECT_NEAR(axis[i], expected[i], 1e-5) << "component " << i;
}

TEST(MapAxes, PrincipalComponentsOfAKnownSpread) {
    // A grid around (0.5, 0.5, 0.5): wide along u = (1, 2, 2) / 3, narrow
    // along v = (2, -1, 0) / √5, none along the third direction. t and s
    // are uncorrelated over the grid, so u and v are the axes.
    const double u[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
    const double v[3] = {2 / std::sqrt(5.0), -1 / std::sqrt(5.0), 0};
    std::vector<float> features;
    std::size_t count = 0;
    for (int t = -2; t <= 2; ++t)
        for (int s = -1; s <= 1; s += 2) {
            for (int k = 0; k < 3; ++k)
                features.push_back(static_cast<float>(0.5 + 0.1 * t * u[k] + 0.02 * s * v[k]));
            ++count;
        }
    const MapAxes axes = MapAxes::FromFeatures(features, count, 3);
    ExpectAxis(axes.Mean(), {0.5, 0.5, 0.5});
    // Pointed so that the largest component is positive.
    ExpectAxis(axes.First(), {u[0], u[1], u[2]});
    ExpectAxis(axes.Second(), {v[0], v[1], v[2]});
}

TEST(MapAxes, PointsOnALineLieOnTheFirstAxis) {
    // Points on a line through 0 along (0, -3, 4) / 5: pointed at +4/5.
    std::vector<float> features;
    for (int t = 0; t < 7; ++t)
        for (const double d : {0.0, -0.6, 0.8}) features.push_back(static_cast<float>(0.1 * t * d));
    const MapAxes axes = MapAxes::FromFeatures(features, 7, 3);
    ExpectAxis(axes.First(), {0, -0.6, 0.8});
}

TEST(MapAxes, FewerThanTwoSoundsOrNoSpreadGiveTheFirstColumns) {
    const std::vector<float> one{0.2F, 0.4F, 0.6F};
    const MapAxes single = MapAxes::FromFeatures(one, 1, 3);
    ExpectAxis(single.First(), {1, 0, 0});
    ExpectAxis(single.Second(), {0, 1, 0});
    const std::vector<float> same{0.2F, 0.4F, 0.6F, 0.2F, 0.4F, 0.6F};
    ExpectAxis(MapAxes::FromFeatures(same, 2, 3).First(), {1, 0, 0});
}

std::vector<nl3::Values> RandomValues(std::size_t count, std::time_t seed) {
    std::vector<nl3::Values> values;
    for (const Sound& sound : RandomSounds(seed, count)) values.push_back(sound.Settled().Values());
    return values;
}

TEST(SoundMap, NewSoundsArePlacedOnTheAxesItHasUntilTheLibraryGrowsByHalf) {
    const std::vector<nl3::Values> values = RandomValues(70, 1700000000);
    picture::SoundSet sounds;
    for (std::size_t i = 0; i < 40; ++i)
        sounds.Add(static_cast<picture::SoundKey>(i + 1), values[i], OriginKind::Randomized, false);
    picture::SoundMap map(sounds);
    const std::vector<MapPoint> before(map.Points().begin(), map.Points().end());
    EXPECT_EQ(map.Basis(), 40U);
    // The mean sound sits at the origin.
    double sx = 0, sy = 0;
    for (const MapPoint& p : before) {
        sx += static_cast<double>(p.x);
        sy += static_cast<double>(p.y);
    }
    EXPECT_NEAR(sx / 40, 0, 1e-4);
    EXPECT_NEAR(sy / 40, 0, 1e-4);

    // Up to 60 sounds: the new ones are placed, the old ones stay.
    for (std::size_t i = 40; i < 60; ++i) {
        sounds.Add(static_cast<picture::SoundKey>(i + 1), values[i], OriginKind::Received, false);
        map.Update(sounds);
    }
    EXPECT_EQ(map.Basis(), 40U);
    ASSERT_EQ(map.Points().size(), 60U);
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(map.Points()[i], before[i]);
    ExpectAt(map.Points()[59], map.Axes().Place(sounds.Code(59)));

    // One more than half again: new axes from all 61.
    sounds.Add(61, values[60], OriginKind::Received, false);
    map.Update(sounds);
    EXPECT_EQ(map.Basis(), 61U);
    const picture::SoundMap fresh(sounds);
    EXPECT_TRUE(std::equal(map.Points().begin(), map.Points().end(), fresh.Points().begin(), fresh.Points().end()));

    // A sound that comes in between (an id given back by undo) moves the
    // others one place on; every point is placed again.
    sounds.Add(0, values[61], OriginKind::Edited, false);
    map.Update(sounds);
    ASSERT_EQ(map.Points().size(), 62U);
    for (std::size_t i = 0; i < 62; ++i) ExpectAt(map.Points()[i], map.Axes().Place(sounds.Code(i)));

    // A removed sound takes its point with it.
    ASSERT_TRUE(sounds.Remove(30));
    EXPECT_FALSE(sounds.Remove(30));
    map.Update(sounds);
    ASSERT_EQ(map.Points().size(), 61U);
    EXPECT_EQ(sounds.IndexOf(30), std::nullopt);
    for (std::size_t i = 0; i < 61; ++i) ExpectAt(map.Points()[i], map.Axes().Place(sounds.Code(i)));
}

TEST(SoundSet, AnIdAddedAgainReplacesItsSound) {
    const std::vector<nl3::Values> values = RandomValues(2, 1700000002);
    picture::SoundSet sounds;
    sounds.Add(5, values[0], OriginKind::Randomized, false);
    sounds.Add(5, values[1], OriginKind::Edited, true);
    ASSERT_EQ(sounds.Size(), 1U);
    EXPECT_EQ(sounds.Hash(0), picture::HashValues(values[1]));
    EXPECT_EQ(sounds.Origin(0), OriginKind::Edited);
    EXPECT_TRUE(sounds.Starred(0));
    EXPECT_TRUE(sounds.SetStarred(5, false));
    EXPECT_FALSE(sounds.Starred(0));
    EXPECT_FALSE(sounds.SetStarred(6, true));
}

// The map's shown sound: of several with the same values the one kept last,
// which the window would otherwise lose to an older namesake.
TEST(SoundSet, FindSoundPrefersTheKeptOneAmongEqualValues) {
    const std::vector<nl3::Values> values = RandomValues(2, 1700000003);
    picture::SoundSet sounds;
    sounds.Add(2, values[0], OriginKind::Randomized, false);
    sounds.Add(4, values[1], OriginKind::Randomized, false);
    sounds.Add(7, values[0], OriginKind::File, false);
    const picture::ValuesHash first = picture::HashValues(values[0]);
    EXPECT_EQ(picture::FindSound(sounds, first, 7), 2U);
    EXPECT_EQ(picture::FindSound(sounds, first, 2), 0U);
    // A kept id whose values are others (an edit since): the first with these.
    EXPECT_EQ(picture::FindSound(sounds, first, 4), 0U);
    EXPECT_EQ(picture::FindSound(sounds, first, 99), 0U);
    nl3::Values edited = values[1];
    edited[3] ^= 1;
    EXPECT_EQ(picture::FindSound(sounds, picture::HashValues(edited), 4), std::nullopt);
}

TEST(MapView, FitZoomAndPanKeepWhatTheyPromise) {
    const std::vector<MapPoint> points{{-1, -2}, {3, 0}, {1, 2}};
    const picture::MapBounds b = picture::BoundsOf(points);
    EXPECT_EQ(b.left, -1);
    EXPECT_EQ(b.right, 3);
    EXPECT_EQ(b.top, -2);
    EXPECT_EQ(b.bottom, 2);
    // 4 × 4 map units into 220 × 120 pixels less 10 on each side: 25 pixels a unit.
    const picture::MapView view = picture::MapView::Fit(b, 220, 120, 10);
    EXPECT_DOUBLE_EQ(view.Scale(), 25);
    ExpectAt(view.ToPixel({-1, -2}), {60, 10});
    ExpectAt(view.ToPixel({3, 2}), {160, 110});
    ExpectAt(view.ToMap({60, 10}), {-1, -2});

    // Zooming about a pixel keeps the map point under it.
    const picture::MapView zoomed = view.Zoomed(2, {160, 110});
    EXPECT_DOUBLE_EQ(zoomed.Scale(), 50);
    ExpectAt(zoomed.ToPixel({3, 2}), {160, 110});
    ExpectAt(zoomed.ToPixel({1, 0}), {60, 10});
    // Panning moves every point by the drag.
    ExpectAt(zoomed.Panned(-7, 5).ToPixel({1, 0}), {53, 15});
    // A point in sight leaves the view as it is; one outside is brought to the middle.
    EXPECT_EQ(view.Revealing({3, 2}).Centre(), view.Centre());
    const picture::MapView revealing = zoomed.Revealing({-1, -2});
    EXPECT_DOUBLE_EQ(revealing.Scale(), 50);
    ExpectAt(revealing.ToPixel({-1, -2}), {110, 60});
    // One point alone is shown in the middle.
    EXPECT_EQ(picture::MapView::Fit(picture::BoundsOf(std::vector<MapPoint>{{4, 4}}), 100, 80).ToPixel({4, 4}),
              (MapPoint{50, 40}));
}

TEST(MapView, HitTestFindsTheNearestPointWithinTheRadius) {
    const std::vector<MapPoint> points{{0, 0}, {1, 0}, {1, 0}, {0, 1}};
    const picture::MapView view({0, 0}, 100, 200, 200);  // (0, 0) at pixel (100, 100)
    EXPECT_EQ(picture::HitTest(points, view, {104, 100}, 6), 0U);
    // Two points at one spot: the first.
    EXPECT_EQ(picture::HitTest(points, view, {197, 101}, 6), 1U);
    EXPECT_EQ(picture::HitTest(points, view, {100, 197}, 6), 3U);
    EXPECT_EQ(picture::HitTest(points, view, {150, 150}, 6), std::nullopt);
    EXPECT_EQ(picture::HitTest({}, view, {100, 100}, 6), std::nullopt);
}

TEST(MapView, ARubberBandTakesThePointsInsideWhicheverWayItIsDragged) {
    const std::vector<MapPoint> points{{0, 0}, {1, 0}, {1, 1}, {-1, 0.5F}, {0.5F, 0.5F}};
    const picture::MapView view({0, 0}, 100, 400, 400);  // (0, 0) at pixel (200, 200)
    const std::vector<std::size_t> right{0, 1, 2, 4};
    EXPECT_EQ(picture::PointsWithin(points, view, {200, 200}, {300, 300}), right);
    EXPECT_EQ(picture::PointsWithin(points, view, {300, 300}, {200, 200}), right);
    EXPECT_EQ(picture::PointsWithin(points, view, {300, 200}, {200, 300}), right);
    EXPECT_EQ(picture::PointsWithin(points, view, {90, 240}, {110, 260}), std::vector<std::size_t>{3});
    EXPECT_TRUE(picture::PointsWithin(points, view, {20, 20}, {60, 60}).empty());
    // A zoomed view takes map units by its own scale.
    EXPECT_EQ(picture::PointsWithin(points, view.Zoomed(2, {200, 200}), {200, 200}, {300, 300}),
              (std::vector<std::size_t>{0, 4}));
}

TEST(MapView, ArrowsWalkToTheNearestPointInTheirDirection) {
    using picture::Direction;
    //  0 at the middle; 1 right and a little down; 2 far right; 3 up; 4 far
    //  left and a little up; 5 on 0's spot, never ahead of it.
    const std::vector<MapPoint> points{{0, 0}, {2, 0.5F}, {5, 0}, {0.3F, -3}, {-4, -1}, {0, 0}};
    EXPECT_EQ(picture::Walk(points, 0, Direction::Right), 1U);
    EXPECT_EQ(picture::Walk(points, 1, Direction::Right), 2U);
    EXPECT_EQ(picture::Walk(points, 2, Direction::Right), std::nullopt);
    EXPECT_EQ(picture::Walk(points, 0, Direction::Up), 3U);
    EXPECT_EQ(picture::Walk(points, 0, Direction::Left), 4U);
    // Nothing within 45° below 0: the nearest point ahead anyway.
    EXPECT_EQ(picture::Walk(points, 0, Direction::Down), 1U);
    EXPECT_EQ(picture::Walk(points, 3, Direction::Down), 0U);
    EXPECT_EQ(picture::Walk(points, 9, Direction::Down), std::nullopt);
}

}  // namespace
