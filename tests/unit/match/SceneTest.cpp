// Scene objects: prefab spawns, animation switching, the own unit's cooldowns, the unit overlay and
// screen picking.
#include "match/GameObject.h"
#include "assets/AssetManager.h"
#include "match/Hud.h"
#include "match/MatchScene.h"
#include "match/Picking.h"
#include "render/RecordingDevice.h"
#include "render/Renderer.h"
#include "support/RecordingRenderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace Dravo {
namespace {

// Follows a unit from its spawn into a UnitMap through its animation clock to what is drawn over
// it, then checks cooldowns and the geometry between screen and world. The overlay tests set up
// one GameObject, draw it through a recording renderer and read the draw list back in order. The
// cooldown test goes through a MatchScene: it names the own unit, applies a packet and ticks. The
// picking tests compare rays, ground points and projections with values worked out from the
// default camera's position and pitch.
const float kOrigin[3] = {0.0f, 0.0f, 0.0f};

TEST(Spawn, EachPrefabKindStartsAsItsRowAndUnknownKindsAreReported)
{
    struct Row {
        uint64_t kind;
        const char* name;
        uint32_t health, maxHealth;
        bool targetable, nameplate;
    };
    // Only the minion starts at full health; the other kinds start at half, 50 of 100.
    const Row rows[] = {
        {0, "", 50, 100, false, false},         {1, "tower", 50, 100, true, false},
        {2, "football_person", 50, 100, true, true}, {3, "missile", 50, 100, false, true},
        {4, "minion", 10, 10, true, false},
    };
    UnitMap scene;
    std::ostringstream err;
    for (const Row& row : rows) {
        const float at[3] = {1.0f, 2.0f, static_cast<float>(row.kind)};
        // The id is offset by 100 from the kind, so a mix-up of the two arguments would show in
        // the checks below.
        ASSERT_TRUE(Spawn(scene, 100 + row.kind, row.kind, 7, at, err));
        const GameObject& o = *scene.at(100 + row.kind);
        EXPECT_EQ(o.kind, static_cast<UnitKind>(row.kind));
        EXPECT_EQ(o.renderableName, row.name);
        EXPECT_EQ(o.health, row.health);
        EXPECT_EQ(o.maxHealth, row.maxHealth);
        EXPECT_EQ(o.targetable, row.targetable);
        EXPECT_EQ(o.hasNameplate, row.nameplate);
        EXPECT_EQ(o.id, 100 + row.kind);
        EXPECT_EQ(o.team, 7);
        EXPECT_EQ(o.position[2], static_cast<float>(row.kind));
        EXPECT_EQ(o.animation.name, "");
    }
    EXPECT_EQ(err.str(), "");

    // 5 is the first kind without a prefab: the call returns false, adds no object under the id
    // and writes one line.
    EXPECT_FALSE(Spawn(scene, 200, 5, 0, kOrigin, err));
    EXPECT_FALSE(scene.contains(200));
    EXPECT_EQ(err.str(), "Received spawn message for prefab that does not exist\n");
}

// A duplicate id is refused without a change, so pointers to the existing object, its health and
// its running animation stay valid.
TEST(Spawn, ASecondSpawnForAnIdLeavesTheFirstObjectUntouched)
{
    UnitMap scene;
    std::ostringstream err;
    Spawn(scene, 5, 2, 0, kOrigin, err);
    GameObject* first = scene.at(5).get();
    first->health = 3;
    SwitchAnimation(*first, "run");
    first->Update(40.0f);

    // The second spawn differs in kind, team and position, so a partial overwrite would show.
    const float elsewhere[3] = {9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(Spawn(scene, 5, 4, 1, elsewhere, err));
    EXPECT_EQ(scene.at(5).get(), first);
    EXPECT_EQ(first->health, 3u);
    EXPECT_EQ(first->renderableName, "football_person");
    EXPECT_EQ(first->position[0], 0.0f);
    EXPECT_EQ(first->animation.name, "run");
    EXPECT_EQ(first->animation.time, 40.0f);
}

// The time is 10 + 5 = 15 because asking for the clip already playing does nothing. A caller can
// thus repeat the request without freezing the unit on its first frame.
TEST(Animation, SwitchingToTheRunningClipKeepsItsTimeAndAnotherClipRestarts)
{
    GameObject unit;
    SwitchAnimation(unit, "run");
    unit.Update(10.0f);
    SwitchAnimation(unit, "run");
    unit.Update(5.0f);
    EXPECT_EQ(unit.animation.time, 15.0f);
    EXPECT_TRUE(unit.animation.loop);

    SwitchAnimation(unit, "idle");
    EXPECT_EQ(unit.animation.name, "idle");
    EXPECT_EQ(unit.animation.time, 0.0f);
    // A clip's time is not remembered: coming back to "run" starts it from zero, not from 15.
    SwitchAnimation(unit, "run");
    EXPECT_EQ(unit.animation.time, 0.0f);
}

// ---- Overlay ------------------------------------------------------------------------------

MATCHER_P5(IsDraw, kind, left, top, width, height, "")
{
    return arg.kind == kind && arg.rect == RectF{static_cast<float>(left), static_cast<float>(top),
                                                 static_cast<float>(left + width), static_cast<float>(top + height)};
}

using K = Draw2D::Kind;
constexpr Color3 kBlack{0, 0, 0};
constexpr Color3 kRed{1, 0, 0};
constexpr Color3 kGreen{0, 1, 0};

// A camera looking straight down -z from 1000 units in front of the anchor point puts the
// anchor of an object at the origin exactly in the centre of a 1280 x 720 frame: (640, 360).
class Overlay : public ::testing::Test, protected Testing::RecordingRenderer {
protected:
    GameObject unit;

    // The anchor lies 450 units above the unit's position, so a camera at that height with no
    // pitch has it on its view axis. A different height or pitch would shift the pixel positions
    // expected below.
    void SetUp() override
    {
        renderer->camera.position[0] = 0.0f;
        renderer->camera.position[1] = 450.0f;
        renderer->camera.position[2] = 1000.0f;
        renderer->camera.rotation[0] = 0.0f;
    }
    // Clears the list first, so the indices count from this drawing. The reference points into the
    // device, and a second call changes what an earlier one returned.
    const std::vector<Draw2D>& Draw()
    {
        device->draws.clear();
        DrawOverlay(*renderer, unit, 1280, 720);
        return device->draws;
    }
};

// The order of the draws matters because later ones cover earlier ones: the level's box comes
// before its digit, and the bar's black background before the coloured part.
TEST_F(Overlay, NamePlateLevelBoxAndTallBarAroundTheProjectedAnchor)
{
    unit.hasNameplate = true;
    unit.health = 30;
    unit.maxHealth = 120;
    unit.team = 0;
    const auto& d = Draw();
    ASSERT_EQ(d.size(), 6u);
    EXPECT_THAT(d[0], IsDraw(K::Text, 560, 310, 160, 50));
    EXPECT_EQ(d[0].text, "Vantrel");
    EXPECT_THAT(d[1], IsDraw(K::FillRect, 569, 348, 20, 20));
    EXPECT_EQ(d[1].color, kBlack);
    EXPECT_THAT(d[2], IsDraw(K::Text, 569, 348, 20, 20));
    EXPECT_EQ(d[2].text, "1");
    EXPECT_THAT(d[3], IsDraw(K::FillRect, 590, 350, 100, 15));
    EXPECT_EQ(d[3].color, kBlack);
    // 30 of 120 health is a quarter, so 25 of the bar's 100 pixels are filled.
    EXPECT_THAT(d[4], IsDraw(K::FillRect, 590, 350, 25, 15));
    EXPECT_EQ(d[4].color, kGreen);
    // The outline lies one pixel outside the bar on each side, hence 102 by 17 around 100 by 15.
    EXPECT_THAT(d[5], IsDraw(K::DrawRect, 589, 349, 102, 17));
    EXPECT_EQ(d[5].color, kBlack);
}

TEST_F(Overlay, MinionOfTeamOneHasAFullRedFivePixelBarAndNoPlate)
{
    UnitMap scene;
    std::ostringstream err;
    Spawn(scene, 1, 4, 1, kOrigin, err);
    // Copied into the fixture's unit because Draw() draws that one.
    unit = *scene.at(1);
    const auto& d = Draw();
    // Without a name plate there is no text, level box or black background, just the bar and its
    // outline.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_THAT(d[0], IsDraw(K::FillRect, 590, 350, 100, 5));
    EXPECT_EQ(d[0].color, kRed);
    EXPECT_THAT(d[1], IsDraw(K::DrawRect, 589, 349, 102, 7));
}

// The filled width is health divided by maximum health. With a maximum of 0 that quotient has no
// usable value, and the bar must come out with width 0.
TEST_F(Overlay, NoMaximumHealthGivesAnEmptyBar)
{
    unit.hasNameplate = false;
    unit.health = 5;
    unit.maxHealth = 0;
    const auto& d = Draw();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_THAT(d[0], IsDraw(K::FillRect, 590, 350, 0, 5));
}

// ---- Picking ------------------------------------------------------------------------------

// The default camera: (2000, 1500, -800), pitched 60 degrees down, 59 degrees field of view.
// The own unit's cooldowns count down in float. Found by fuzzing: a remaining time from the
// server near the int32 maximum rounded up past it, and the countdown's conversion overflowed.
TEST(Cooldowns, CountDownByTheFrameTimeSaturatedAtTheIntRange)
{
    // 1000 - 16.5 is 983.5, cut to 983. 5 - 16 gives -11, so the countdown does not stop at zero.
    // In the last case the start value becomes 2147483648 in float; floats just below that are 128
    // apart, so subtracting 16 rounds back to it, and the result is held at the int32 maximum, one
    // more than it started with.
    struct Case {
        int32_t remaining;
        float dt;
        int32_t left;
    } cases[] = {
        {1000, 16.5f, 983},
        {5, 16.0f, -11},
        {2147483646, 16.0f, 2147483647}, // 2147483646 is 2^31 in float
    };
    AssetManager assets;
    std::ostringstream out, err;
    for (const Case& c : cases) {
        // A new scene for each case, so no countdown carries over into the next.
        MatchScene scene(assets, nullptr, nullptr, out, err);
        scene.SetOwnUnit(7);
        Networking::CooldownPacket cooldown;
        cooldown.unitId = 7;
        cooldown.slot = 2;
        cooldown.remainingMs = c.remaining;
        cooldown.fullMs = c.remaining;
        scene.ApplyCooldown(cooldown, 1.0f);
        scene.TickCooldowns(c.dt);
        EXPECT_EQ(scene.CooldownLeft()[2], c.left) << c.remaining;
    }
}

TEST(Picking, MouseRayAndGroundPointMatchHandComputedValues)
{
    const Camera camera;
    const float tan60 = std::sqrt(3.0f);

    // The middle pixel's ray is the view direction itself: 60 degrees down gives (0, -sin 60, -cos
    // 60).
    const Ray centre = MouseRay(camera, 1280, 720, 640, 360);
    EXPECT_NEAR(centre.direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.direction.y, -std::sqrt(3.0f) / 2.0f, 1e-5f);
    EXPECT_NEAR(centre.direction.z, -0.5f, 1e-5f);
    EXPECT_EQ(centre.origin.x, 2000.0f);

    auto ground = GroundPoint(centre);
    ASSERT_TRUE(ground);
    EXPECT_NEAR(ground->x, 2000.0f, 0.01f);
    // From a height of 1500 the ray moves 1500 / tan 60, about 866 units, along -z before it meets
    // the ground, ending near z = -1666.
    EXPECT_NEAR(ground->z, -800.0f - 1500.0f / tan60, 0.01f);

    // Left edge, middle row: the eye direction is (-tan(29.5 deg) * 16 / 9, 0, -1).
    const double halfWidth = std::tan(29.5 * 3.14159265358979 / 180.0) * 1280.0 / 720.0;
    // Half the frame is about 1.006 wide at distance 1, and the ground is 1500 / sin 60, about
    // 1732, away along the view axis. The left edge thus lands some 1742 units to the side, near x
    // = 258, at the same z as the centre.
    ground = GroundPoint(MouseRay(camera, 1280, 720, 0, 360));
    ASSERT_TRUE(ground);
    EXPECT_NEAR(ground->x, 2000.0 - halfWidth * 1500.0 / (std::sqrt(3.0) / 2.0), 0.05);
    EXPECT_NEAR(ground->z, -800.0f - 1500.0f / tan60, 0.05f);
}

// A level ray has no downward part and does not meet the ground, so the result is empty and
// callers have to check it before use.
TEST(Picking, GroundPointNeedsARayThatCrossesTheGround)
{
    Camera level;
    level.rotation[0] = 0.0f; // looking at the horizon
    EXPECT_FALSE(GroundPoint(MouseRay(level, 1280, 720, 640, 360)));
}

// The nearer intersection decides. With the centre at z = -10 and radius 50 the ray's line meets
// the sphere at -40 and 60; -40 is behind the origin, so it counts as a miss.
TEST(Picking, SphereIsHitOnlyInFrontOfTheRayOrigin)
{
    const Ray ray{{0, 0, 0}, {0, 0, -1}};
    struct Case {
        Float3 centre;
        bool hit;
    } cases[] = {
        {{0, 0, -100}, true},   // straight ahead
        {{49, 0, -100}, true},  // grazing within the radius
        {{51, 0, -100}, false}, // beside the ray
        {{0, 0, 100}, false},   // behind
        {{0, 0, -10}, false},   // around the origin: the nearer root is behind
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitsSphere(ray, c.centre, 50.0f), c.hit) << c.centre.x << " " << c.centre.z;
    // A ray without a direction has no points to test and must give a plain miss, even at the
    // sphere's centre.
    EXPECT_FALSE(HitsSphere(Ray{{0, 0, 0}, {0, 0, 0}}, {0, 0, 0}, 50.0f));
}

TEST(Picking, ProjectionPutsThePointOnTheViewAxisInTheCentre)
{
    const Camera camera;
    // 1000 units along the default view direction (0, -sin 60, -cos 60).
    const Float3 ahead{2000.0f, 1500.0f - 1000.0f * std::sqrt(3.0f) / 2.0f, -800.0f - 500.0f};
    const Point2 p = ProjectToScreen(camera, 1280, 720, ahead);
    EXPECT_NEAR(p.x, 640.0f, 0.01f);
    EXPECT_NEAR(p.y, 360.0f, 0.01f);
    // A plain cast of NaN or 1e20 to int is undefined in C++. NaN becomes 0, a value too large is
    // held at the maximum, and the rest is cut towards zero.
    EXPECT_EQ(TruncToPixel(std::nanf("")), 0);
    EXPECT_EQ(TruncToPixel(1e20f), INT32_MAX);
    EXPECT_EQ(TruncToPixel(-3.7f), -3);
}

} // namespace
} // namespace Dravo
