// The heads-up display the match draws: clock, health, abilities, overlays and the cursor.
#include "match/Game.h"
#include "support/MatchFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;
using ::testing::Contains;
using GameTest = MatchTest;

TEST_F(GameTest, HudShowsClockHealthAbilitiesOverlaysAndTheTargetCursor)
{
    AddBitmaps(handler.renderer, {"football_person/ability_01_icon"});
    // The camera centres on the own champion at (3000, 0, -3000): from (3000, 1500, -2200) it
    // sees the ground point (3000, 0, -3066) in the centre.
    const float enemyZ = -2200.0f - 1500.0f / std::sqrt(3.0f);
    Receive(IdBytes<UnitIdPacket>(1));
    Frame(1000, {SpawnBytes(1, 2, 0, 3000, 0, -3000), SpawnBytes(2, 4, 1, 3000, 0, enemyZ), StatsBytes(1, 30, 120),
                 CooldownBytes(1, 1, 500, 1000)});
    for (int k = 1; k <= 125; ++k)
        Frame(1000 + 17 * k);
    now = 1000 + 17 * 125 + 17; // 126 frames: all but the newest applied in full
    game->OnMouseMove(640, 360);
    game->Update(0);
    ASSERT_EQ(game->FramesApplied(), 125u);

    const auto d = BeforeMinimap(handler.Draw(*game));
    const Color3 black{0, 0, 0};
    const Draw2D* clock = FindDraw(d, K::Text, 590, 10, 100, 20);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->text, "00:02");
    ASSERT_NE(FindDraw(d, K::FillRect, 590, 10, 100, 20), nullptr);

    ASSERT_NE(FindDraw(d, K::FillRect, 439, 669, 402, 27), nullptr);
    const Draw2D* health = FindDraw(d, K::FillRect, 440, 670, 100, 25);
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->color, (Color3{0, 0.5f, 0}));
    const Draw2D* healthText = FindDraw(d, K::Text, 440, 670, 400, 25);
    ASSERT_NE(healthText, nullptr);
    EXPECT_EQ(healthText->text, "30/120");

    const float lefts[4] = {525, 585, 645, 705};
    const char* letters[4] = {"Q", "W", "E", "R"};
    for (int slot = 0; slot < 4; ++slot) {
        const Draw2D* box = FindDraw(d, K::DrawRect, lefts[slot], 610, 50, 50);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->color, black);
        const Draw2D* icon = FindDraw(d, K::Bitmap, lefts[slot] + 1, 611, 48, 48);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->text, slot == 0 ? "football_person/ability_01_icon" : "GenericIcon");
        const Draw2D* letter = FindDraw(d, K::Text, lefts[slot], 610, 50, 50);
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(letter->text, letters[slot]);
    }
    // One sweep, over slot 1's icon, half gone: the centre and four more corners.
    std::vector<const Draw2D*> sweeps;
    for (const Draw2D& draw : d)
        if (draw.kind == K::FillShape)
            sweeps.push_back(&draw);
    ASSERT_EQ(sweeps.size(), 1u);
    EXPECT_EQ(sweeps[0]->points.size(), 5u);
    EXPECT_EQ(sweeps[0]->points[0], (Point2{585 + 1 + 24, 611 + 24}));
    EXPECT_EQ(sweeps[0]->color, (Color3{0, 0, 1}));

    // Overlays of both teams: the enemy minion's full red 5-pixel bar, the own champion's
    // green quarter bar under its name plate.
    int red = 0, green = 0, plates = 0;
    for (const Draw2D& draw : d) {
        if (draw.kind == K::FillRect && draw.color == Color3{1, 0, 0} && draw.rect.right - draw.rect.left == 100 &&
            draw.rect.bottom - draw.rect.top == 5)
            ++red;
        if (draw.kind == K::FillRect && draw.color == Color3{0, 1, 0} && draw.rect.right - draw.rect.left == 25 &&
            draw.rect.bottom - draw.rect.top == 15)
            ++green;
        plates += draw.kind == K::Text && draw.text == "Vantrel";
    }
    EXPECT_EQ(red, 1);
    EXPECT_EQ(green, 1);
    EXPECT_EQ(plates, 1);
    // The overlays come before the heads-up display, the minimap after it.
    EXPECT_EQ(d.back().kind, K::Text);
    EXPECT_EQ(d.back().text, "R");

    EXPECT_THAT(handler.requests, Contains(std::string("SetCursorType 2")));
}

} // namespace
} // namespace Dravo
