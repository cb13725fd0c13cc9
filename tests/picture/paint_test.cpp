// The painter offscreen: cards are the same bytes for the same values, and
// map points land where the view puts them, in their origin's colour.

#include <gtest/gtest.h>

#include <vector>

#include "PictureTestSupport.h"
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
    sounds.Add(1, values, OriginKind::Randomized, false);
    sounds.Add(2, values, OriginKind::Received, true);
    sounds.Add(3, values, OriginKind::Imported, false);
    const std::vector<picture::MapPoint> points{{0, 0}, {1, 1}, {-1, 0.5F}};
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
