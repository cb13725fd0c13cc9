/*
 * Grabs the button without and then with keyboard focus, for each of its two faces, and sorts the
 * pixels of the second picture into frame and rest. The counts must match the areas worked out
 * from the rectangles, so a gap in the frame and a stray pixel outside it both fail.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include "PanicButton.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be global.
static void InitResources() { Q_INIT_RESOURCE(pelorin); }

namespace {

// The focus mark: a 2-pixel frame in the selection colour on the picture's
// plain ground, inside its raised edge, in either face; the button keeps its
// size and every other pixel of its picture.
TEST(PanicButton, FocusMarkIsASolidFrameInsideThePicture) {
    InitResources();
    struct Case {
        const char* name;
        bool down;
    };
    for (const Case& c : {Case{"raised", false}, Case{"pressed", true}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* button = new PanicButton(&window);
        button->LoadBitmaps(QStringLiteral(":/pelorin/panic-raised.png"), QStringLiteral(":/pelorin/panic-pressed.png"));
        auto* other = new QWidget(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        other->move(0, 60);
        window.show();
        // Focus takes effect only in an active window; without the wait hasFocus() below could
        // fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        button->setDown(c.down);

        other->setFocus();
        const QImage plain = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
        const QImage marked = button->grab().toImage().convertToFormat(QImage::Format_RGB32);

        ASSERT_EQ(button->size(), QSize(50, 49));
        EXPECT_EQ(plain, button->CurrentPicture().toImage().convertToFormat(QImage::Format_RGB32));
        const QRect outer = PanicButton::FocusMarkOuter(button->size());
        EXPECT_EQ(outer, QRect(3, 3, 44, 43));
        const int w = PanicButton::kFocusMarkWidth;
        const QRect inner = outer.adjusted(w, w, -w, -w);
        const QRgb mark = button->palette().color(QPalette::Highlight).rgb();
        int ring = 0, kept = 0;
        for (int y = 0; y < marked.height(); ++y) {
            for (int x = 0; x < marked.width(); ++x) {
                const bool onMark = outer.contains(x, y) && !inner.contains(x, y);
                if (onMark) {
                    ring += marked.pixel(x, y) == mark;
                    // If the plain picture already had this colour here, the ring count could pass
                    // with no mark drawn.
                    EXPECT_NE(plain.pixel(x, y), mark) << x << "," << y << ": the mark must stand out";
                } else {
                    kept += marked.pixel(x, y) == plain.pixel(x, y);
                }
            }
        }
        // With a mark 2 pixels wide: 44 * 43 - 40 * 39 = 332 frame pixels, which leaves 2450 - 332
        // = 2118 that must be unchanged.
        const int ringArea = outer.width() * outer.height() - inner.width() * inner.height();
        EXPECT_EQ(ring, ringArea);
        EXPECT_EQ(kept, 50 * 49 - ringArea);
    }
}

}  // namespace
