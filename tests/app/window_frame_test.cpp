/*
 * Checks that windows are sized and centred by their outer size, the window manager's frame
 * included: first the plain calculation with given frames and work areas, then a real widget on
 * the offscreen platform.
 */
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "WindowFrame.h"

namespace {

TEST(WindowFrame, CentredClientRect) {
    struct Case {
        const char* name;
        QSize outer;
        QMargins frame;  // left, top, right, bottom
        QRect workArea;
        QRect client;
    };
    // The outer window is centred and the frame then taken off. With the panels: x = 64 + (1216 -
    // 752) / 2 + 1 = 297, y = 30 + (994 - 702) / 2 + 20 = 196, and the client is 750 x 677.
    const Case cases[] = {
        {"no frame", {752, 702}, {}, {0, 0, 1280, 1024}, {264, 161, 752, 702}},
        {"openbox's frame", {752, 702}, {1, 20, 1, 5}, {0, 0, 1280, 1024}, {265, 181, 750, 677}},
        {"a panel on top and one on the left", {752, 702}, {1, 20, 1, 5}, {64, 30, 1216, 994}, {297, 196, 750, 677}},
        {"an odd difference rounds to the top left", {751, 701}, {}, {0, 0, 1280, 1024}, {264, 161, 751, 701}},
        {"larger than the work area: the title bar stays on it", {752, 702}, {4, 24, 4, 4}, {10, 20, 640, 480},
         {14, 44, 744, 674}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CentredClientRect(c.outer, c.frame, c.workArea), c.client);
    }
}

// Qt's offscreen platform draws a frame of its own, known before the window
// is shown: the outer sizes hold there too.
TEST(WindowFrame, OuterSizesWithAFrameKnownAtOnce) {
    QWidget window;
    auto* frame = new WindowFrame(&window);
    frame->SetMinimumOuter({400, 300});
    frame->ResizeOuter({500, 400});
    // Asks for 2 pixels more each way than ResizeOuter gave, so the shown size tells which request
    // won.
    frame->PlaceWhenShown(frame->OuterSize().grownBy({0, 0, 2, 2}));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QMargins margins = frame->Margins();
    EXPECT_EQ(window.frameGeometry().size(), QSize(502, 402));
    EXPECT_EQ(window.minimumSize().grownBy(margins), QSize(400, 300));
    EXPECT_EQ(window.frameGeometry(),
              CentredClientRect({502, 402}, margins, window.screen()->availableGeometry()) + margins);
}

}  // namespace
