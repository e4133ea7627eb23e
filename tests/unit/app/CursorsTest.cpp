// The three cursors drawn in code: hot spots and what lies under them.
#include "app/Cursors.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

const uint8_t* Pixel(const CursorImage& image, int x, int y)
{
    return &image.pixels[(y * CursorImage::kSize + x) * 4];
}

TEST(Cursors, HotSpotsPointAtTheVisibleTip)
{
    const CursorImage crosshair = DrawGameCursor(CursorType::RedCrosshair);
    EXPECT_EQ(crosshair.hotX, 16);
    EXPECT_EQ(crosshair.hotY, 16);
    const uint8_t* centre = Pixel(crosshair, 16, 16);
    EXPECT_EQ(centre[3], 255);
    EXPECT_GT(centre[0], 200); // red
    EXPECT_LT(centre[1], 50);

    for (CursorType arrow : {CursorType::WhiteArrow, CursorType::GreyArrow}) {
        const CursorImage image = DrawGameCursor(arrow);
        EXPECT_EQ(image.hotX, 0);
        EXPECT_EQ(image.hotY, 0);
        EXPECT_EQ(Pixel(image, 0, 0)[3], 255);
        EXPECT_EQ(Pixel(image, 31, 0)[3], 0); // transparent away from the arrow
    }
    // The white arrow is white inside, the shaded one grey.
    EXPECT_EQ(Pixel(DrawGameCursor(CursorType::WhiteArrow), 2, 8)[0], 255);
    EXPECT_LT(Pixel(DrawGameCursor(CursorType::GreyArrow), 2, 8)[0], 255);
}

} // namespace
} // namespace Dravo
