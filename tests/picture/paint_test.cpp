// The painter offscreen: cards are the same bytes for the same values, and
// map points land where the view puts them, in their origin's colour.

#include <gtest/gtest.h>

#include <vector>

#include "PictureTestSupport.h"
#include "Categories.h"
#include "PicturePaint.h"

namespace {

TEST(PaintCard, EqualValuesEqualBytesAndOneRowChangesTheCard) {
    const nl3::Values values = ValuesWith({{"Amp Attack", 40}, {"Wheel Morph OSC_Mix", -20}});
    const QImage card = picture::CardImage(values, QSize(468, 96));
    EXPECT_EQ(card.size(), QSize(468, 96));
    EXPECT_EQ(picture::PngBytes(card), picture::PngBytes(picture::CardImage(values, QSize(468, 96))));
    EXPECT_FALSE(picture::PngBytes(card).isEmpty());
    // One step of one row, in either line, in a small card too.
    for (const std::string_view row : {"Amp Attack", "Wheel Morph OSC_Mix", "Chord pos3", "Mono"}) {
        SCOPED_TRACE(row);
        nl3::Values changed = values;
        const auto r = static_cast<std::size_t>(RowNamed(row));
        changed[r] += changed[r] < nl3::kRows[r].maxValue ? 1 : -1;
        EXPECT_NE(picture::CardImage(changed, QSize(468, 96)), card);
        EXPECT_NE(picture::CardImage(changed, QSize(120, 32)), picture::CardImage(values, QSize(120, 32)));
    }
}

TEST(PaintMap, PointsLandWhereTheViewPutsThemInTheirOriginsColour) {
    picture::SoundSet sounds;
    const nl3::Values values = Sound().Values();
    // Every origin, each a point of its own along a line.
    std::vector<picture::MapPoint> points;
    for (int k = 0; k <= static_cast<int>(OriginKind::Other); ++k) {
        sounds.Add(k + 1, values, static_cast<OriginKind>(k), k == 1);
        points.push_back({-1.5F + 0.35F * static_cast<float>(k), 0.2F * static_cast<float>(k % 3)});
    }
    const picture::MapView view({0, 0}, 50, 200, 150);
    QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    picture::PaintMap(painter, image.rect(), points, sounds, view, {.shown = std::nullopt, .legend = false});
    painter.end();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const picture::MapPoint p = view.ToPixel(points[i]);
        EXPECT_EQ(image.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y)),
                  picture::OriginColour(sounds.Origin(i)))
            << "point " << i;
    }
    // Away from the points: the background.
    EXPECT_EQ(image.pixelColor(10, 10), image.pixelColor(190, 10));
}

TEST(PaintEnvelopes, DrawsIntoTheWholeImage) {
    const QImage image = picture::EnvelopeImage(ValuesWith({{"Amp Attack", 64}}), QSize(300, 400));
    EXPECT_EQ(image.size(), QSize(300, 400));
    // Something other than the background in each of the five panels.
    for (int panel = 0; panel < 5; ++panel) {
        bool drawn = false;
        const QColor background = image.pixelColor(299, 80 * panel + 1);
        for (int y = 80 * panel; y < 80 * panel + 80 && !drawn; ++y)
            for (int x = 0; x < 300 && !drawn; ++x) drawn = image.pixelColor(x, y) != background;
        EXPECT_TRUE(drawn) << "panel " << panel;
    }
}

}  // namespace

namespace {

// Colours by what the user sorts by: each point in its group's colour, the
// group drawn behind under the others wherever they meet.
TEST(PaintMap, ColoursByATagDrawTheTaggedOnTop) {
    picture::SoundSet sounds;
    const nl3::Values values = Sound().Values();
    // Two sounds at one spot: the first without the tag, the second with it.
    sounds.Add(1, values, OriginKind::Randomized, false);
    sounds.Add(2, values, OriginKind::Randomized, false);
    sounds.Add(3, values, OriginKind::Randomized, false);
    const std::vector<picture::MapPoint> points{{0, 0}, {0, 0}, {1, 1}};
    const picture::MapColours colours = picture::ColoursByLabel(sounds, "warm", {2});
    const picture::MapView view({0, 0}, 50, 200, 150);
    QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    picture::PaintMap(painter, image.rect(), points, sounds, view, {.shown = std::nullopt, .selected = {}, .legend = false, .colours = &colours});
    painter.end();
    const auto at = [&](std::size_t i) {
        const picture::MapPoint p = view.ToPixel(points[i]);
        return image.pixel(static_cast<int>(p.x), static_cast<int>(p.y)) | 0xFF000000U;
    };
    EXPECT_EQ(at(0), colours.rgb[0] | 0xFF000000U) << "the tagged sound is hidden under the other";
    EXPECT_EQ(at(2), colours.rgb[1] | 0xFF000000U);
}

TEST(MapColours, GroupsByCategoryAndByLabel) {
    picture::SoundSet sounds;
    const nl3::Values values = Sound().Values();
    for (SoundId id = 1; id <= 6; ++id) sounds.Add(id, values, OriginKind::Randomized, false);
    const std::size_t standard = picture::kCategories.size();
    // Case and the user's own names; a sound the map does not hold (99).
    const picture::MapColours byCategory = picture::ColoursByCategory(
        sounds, {{1, "bass"}, {2, "Pad"}, {3, "Drone"}, {4, "DRONE"}, {99, "Lead"}});
    ASSERT_EQ(byCategory.names.size(), standard + 2);
    EXPECT_EQ(byCategory.names[standard], "Drone");
    EXPECT_EQ(byCategory.names.back(), "none");
    EXPECT_EQ(byCategory.group, (std::vector<std::uint8_t>{0, 2, static_cast<std::uint8_t>(standard),
                                                           static_cast<std::uint8_t>(standard),
                                                           static_cast<std::uint8_t>(standard + 1),
                                                           static_cast<std::uint8_t>(standard + 1)}));
    EXPECT_EQ(byCategory.behind, standard + 1);
    EXPECT_EQ(byCategory.names.size(), byCategory.rgb.size());

    // More own names than colours: the rest share "other names", and the
    // legend stays within its length.
    std::vector<SoundCategory> many;
    for (SoundId id = 1; id <= 6; ++id) many.push_back({id, "Own " + std::to_string(id)});
    for (int i = 0; i < 30; ++i) many.push_back({100 + i, "More " + std::to_string(100 + i)});
    const picture::MapColours crowded = picture::ColoursByCategory(sounds, many);
    EXPECT_EQ(crowded.names.size(), picture::kMostCategoryColours);
    EXPECT_EQ(crowded.names[crowded.names.size() - 2], "other names");
    for (const std::uint8_t g : crowded.group) EXPECT_LT(g, crowded.names.size());

    const picture::MapColours byTag = picture::ColoursByLabel(sounds, "warm", {2, 5, 99});
    EXPECT_EQ(byTag.names, (std::vector<std::string>{"warm", "without it"}));
    EXPECT_EQ(byTag.group, (std::vector<std::uint8_t>{1, 0, 1, 1, 0, 1}));
}

}  // namespace
