// What the Renderer hands its device for each 2D operation, seen through the recording device.
#include "game/ClientContent.h"
#include "render/RecordingDevice.h"
#include "render/Renderer.h"
#include "support/RecordingRenderer.h"
#include "unit/render/TestAssets.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Dravo {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Drives the Renderer's 2D calls and reads back what arrived at the recording device as a list of
// Draw2D entries, in call order. The constructor opens a frame, so a test can draw at once.
// BeginFrame empties the list, which is why tests that loop over cases begin a new frame for each
// one. Bitmap tests add small one-colour images from SolidBmp, and the loading test passes the
// renderer a reader function that can fail for a chosen path.
class Renderer2D : public testing::Test, protected Testing::RecordingRenderer {
protected:
    Renderer2D() : RecordingRenderer(1280, 720) { renderer->BeginFrame(); }

    static std::vector<uint8_t> SolidBmp(uint8_t r, uint8_t g, uint8_t b)
    {
        return ImageFiles::MakeBmp(4, 4, [=](int, int) { return ImageFiles::Rgba{r, g, b, 255}; });
    }
};

TEST_F(Renderer2D, CooldownPolygonFollowsTheSweepTable)
{
    struct Case {
        float remaining;
        std::vector<Point2> points;
    };
    // At (100, 200), 48 x 48: centre (124, 224), right 148, bottom 248.
    const Case cases[] = {
        {1.0f, {{124, 224}, {124, 200}, {148, 200}, {148, 248}, {100, 248}, {100, 200}, {124, 200}}},
        {0.9f, {{124, 224}, {static_cast<float>(124 + (1.0 - 0.9f) * 192.0), 200}, {148, 200}, {148, 248},
                {100, 248}, {100, 200}, {124, 200}}},
        {0.875f, {{124, 224}, {148, 200}, {148, 248}, {100, 248}, {100, 200}, {124, 200}}},
        {0.75f, {{124, 224}, {148, 224.5f}, {148, 248}, {100, 248}, {100, 200}, {124, 200}}},
        {0.5f, {{124, 224}, {123.5f, 248}, {100, 248}, {100, 200}, {124, 200}}},
        {0.25f, {{124, 224}, {100, 223.5f}, {100, 200}, {124, 200}}},
        {0.125f, {{124, 224}, {100, 200}, {124, 200}}},
        {0.0625f, {{124, 224}, {112, 200}, {124, 200}}},
    };
    for (const Case& c : cases) {
        renderer->BeginFrame();
        renderer->DrawCooldown(100, 200, 48, 48, c.remaining);
        ASSERT_EQ(device->draws.size(), 1u) << c.remaining;
        const Draw2D& draw = device->draws[0];
        EXPECT_EQ(draw.kind, Draw2D::Kind::FillShape);
        EXPECT_EQ(draw.color, (Color3{0, 0, 1}));
        // Points are compared exactly, so the 0.9 case above has to repeat the mix of float and
        // double arithmetic that leads to its value.
        EXPECT_EQ(draw.points, c.points) << "remaining " << c.remaining;
    }

    // The sweep offsets are pixels of a 48-pixel icon, whatever the icon's size.
    renderer->BeginFrame();
    renderer->DrawCooldown(0, 0, 96, 96, 0.5f);
    ASSERT_EQ(device->draws.size(), 1u);
    // Point 1 is the moving edge. At half time it lies 24.5 pixels left of the right side, as in
    // the 48-pixel case, where 148 - 24.5 = 123.5.
    EXPECT_EQ(device->draws[0].points[1], (Point2{96 - 24.5f, 96}));

    // NaN is false in every ordered comparison, so a test for "zero or less" alone would let it
    // through.
    for (float nothing : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        renderer->BeginFrame();
        renderer->DrawCooldown(100, 200, 48, 48, nothing);
        EXPECT_TRUE(device->draws.empty()) << nothing;
    }
}

TEST_F(Renderer2D, FillShapeNeedsTwoPoints)
{
    const Point2 points[] = {{1, 1}, {5, 1}, {3, 4}};
    // The line says "1 point" for zero and negative counts too.
    for (int32_t count : {1, 0, -3}) {
        CaptureStderr();
        renderer->FillShape(points, count, {1, 0, 0});
        EXPECT_EQ(GetCapturedStderr(), "Failed to draw shape: cannot draw shape from 1 point only\n");
    }
    EXPECT_TRUE(device->draws.empty());

    CaptureStderr();
    // Two points enclose no area, but the renderer still passes them on without complaint.
    renderer->FillShape(points, 2, {1, 0, 0});
    renderer->FillShape(points, 3, {0, 1, 0});
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_EQ(device->draws.size(), 2u);
    EXPECT_EQ(device->draws[0].points.size(), 2u);
    EXPECT_EQ(device->draws[1].points, (std::vector<Point2>{{1, 1}, {5, 1}, {3, 4}}));
    EXPECT_EQ(device->draws[1].color, (Color3{0, 1, 0}));
}

TEST_F(Renderer2D, RectanglesAndTextKeepTheirBoxesInCallOrder)
{
    renderer->FillRect(10, 20, 30, 40, {1, 0, 0});
    // A negative height is kept as it is: the bottom becomes 7 - 20 = -13, above the top, and the
    // edges are not swapped.
    renderer->DrawRect(-5, 7, 10, -20, {0, 1, 0});
    renderer->DrawText(100, 50, 200, 30, "Play");
    renderer->DrawText(0, 0, 10, 10, {0.5f, 0.5f, 0.5f}, "grey");
    // Edges are summed in 64 bits: no overflow wraps a far edge around.
    renderer->FillRect(2147483000, 0, 1000, 1, {0, 0, 1});

    ASSERT_EQ(device->draws.size(), 5u);
    EXPECT_EQ(device->draws[0].kind, Draw2D::Kind::FillRect);
    EXPECT_EQ(device->draws[0].rect, (RectF{10, 20, 40, 60}));
    EXPECT_EQ(device->draws[1].kind, Draw2D::Kind::DrawRect);
    EXPECT_EQ(device->draws[1].rect, (RectF{-5, 7, 5, -13}));
    EXPECT_EQ(device->draws[2].kind, Draw2D::Kind::Text);
    EXPECT_EQ(device->draws[2].text, "Play");
    // Text drawn without a colour is white.
    EXPECT_EQ(device->draws[2].color, (Color3{1, 1, 1}));
    EXPECT_EQ(device->draws[2].rect, (RectF{100, 50, 300, 80}));
    EXPECT_EQ(device->draws[3].color, (Color3{0.5f, 0.5f, 0.5f}));
    EXPECT_GT(device->draws[4].rect.right, 2147483000.0f);
}

TEST_F(Renderer2D, UnknownBitmapFallsBackToGenericIcon)
{
    renderer->DrawBitmap(0, 0, 48, 48, "FootballPersonIcon");
    EXPECT_TRUE(device->draws.empty()) << "neither bitmap loaded: nothing drawn";

    renderer->AddBitmap("MenuButton", SolidBmp(255, 0, 0));
    renderer->AddBitmap("GenericIcon", SolidBmp(0, 255, 0));
    renderer->DrawBitmap(10, 20, 48, 24, "FootballPersonIcon");
    renderer->DrawBitmap(1, 2, 3, 4, "MenuButton");
    ASSERT_EQ(device->draws.size(), 2u);
    EXPECT_EQ(device->draws[0].kind, Draw2D::Kind::Bitmap);
    // The device sees the name of the bitmap really used, not the one asked for.
    EXPECT_EQ(device->draws[0].text, "GenericIcon");
    EXPECT_EQ(device->draws[0].rect, (RectF{10, 20, 58, 44}));
    EXPECT_EQ(device->draws[1].text, "MenuButton");
    EXPECT_EQ(device->draws[1].color, (Color3{1, 1, 1})) << "the five-argument form draws untinted";

    renderer->DrawBitmap(1, 2, 3, 4, "Unknown", Color3{0.5f, 0.25f, 1});
    ASSERT_EQ(device->draws.size(), 3u);
    EXPECT_EQ(device->draws[2].text, "GenericIcon");
    // The caller's tint also applies to the fallback icon.
    EXPECT_EQ(device->draws[2].color, (Color3{0.5f, 0.25f, 1}));
}

TEST_F(Renderer2D, UndecodableBitmapIsANullEntryThatDrawsNothing)
{
    const std::vector<uint8_t> junk{'B', 'M', 1, 2, 3};
    CaptureStderr();
    // Bytes that do not decode give a null bitmap quietly, with neither an exception nor a line on
    // stderr.
    EXPECT_EQ(renderer->LoadBitmap(junk), nullptr);
    renderer->AddBitmap("GenericIcon", junk);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_FALSE(renderer->HasBitmap("GenericIcon"));

    // A null entry is still an entry: no fallback, and a later insertion keeps it.
    renderer->AddBitmap("GenericIcon", SolidBmp(0, 255, 0));
    renderer->DrawBitmap(0, 0, 48, 48, "GenericIcon");
    // The fallback finds the null GenericIcon entry, so an unknown name draws nothing either.
    renderer->DrawBitmap(0, 0, 48, 48, "Unknown");
    EXPECT_TRUE(device->draws.empty());
}

TEST_F(Renderer2D, LoadRenderablesReadsTheBitmapsAndSkipsWhatIsMissing)
{
    const Renderer::AssetReader game = TestAssets::GameAssets();
    CaptureStderr();
    renderer->LoadRenderablesFrom([&](const std::string& path) {
        // The path mixes both kinds of slash and is matched character for character, so it has to
        // be spelled as the game's table spells it.
        if (path == "Persons/_Generic\\AbilityIcon.bmp")
            throw std::runtime_error("Failed to load asset <" + path + ">");
        return game(path);
    }, TestAssets::GameRenderables());
    EXPECT_EQ(GetCapturedStderr(), "Failed to load asset <Persons/_Generic\\AbilityIcon.bmp>\n");
    // One unreadable bitmap costs only itself: its error is printed and the others in the table
    // still load.
    for (const ContentAsset& bitmap : kBitmaps)
        EXPECT_EQ(renderer->HasBitmap(bitmap.name), std::string(bitmap.name) != "GenericIcon") << bitmap.name;
    EXPECT_EQ(device->bitmapsCreated, int(kBitmaps.size()) - 1);

    // Without an asset manager the shaders are missing, and that ends loading.
    Renderer empty(std::make_unique<RecordingDevice>());
    // The vertex shader for particles is the first asset read, so its name is the one in the
    // error. Unlike a bitmap's, this failure reaches the caller.
    try {
        empty.LoadRenderables(nullptr, TestAssets::GameRenderables());
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to load asset <Shaders\\particle_vs.cso>");
    }
}

TEST_F(Renderer2D, FrameAndWindowCallsReachTheDevice)
{
    renderer->EndFrame();
    renderer->Resize(800, 600);
    renderer->SetFullscreen(true);
    // This one frame is the one the fixture's constructor began.
    EXPECT_EQ(device->beginFrames, 1);
    EXPECT_EQ(device->endFrames, 1);
    // Only the explicit resize is listed; the starting size of 1280 x 720 does not count as one.
    EXPECT_EQ(device->resizes, (std::vector<std::pair<int32_t, int32_t>>{{800, 600}}));
    EXPECT_EQ(device->fullscreenCalls, std::vector<bool>{true});
    // The renderer's own size has to follow the resize as well as the device's.
    EXPECT_EQ(renderer->GetWidth(), 800);
    EXPECT_EQ(renderer->GetHeight(), 600);
}

} // namespace
} // namespace Dravo
