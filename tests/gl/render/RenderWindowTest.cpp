// The OpenGL renderer in a real window: draw one frame, present it, read the pixels back.
#include "render/Renderer.h"
#include "render/gl/GlBackend.h"
#include "support/WindowTest.h"
#include "unit/render/TestAssets.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace Dravo {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

using Testing::Frame;
using Testing::Rgb;

// Starting size of the window in RenderWindow tests. It has to differ from the 640 x 480 used by
// the resize test, whose wait loop ends as soon as the width reads 640.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

// Channels are 0 or 255, so pixels drawn with colour values of 0 or 1 can be compared exactly,
// without a tolerance.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

// Bounding box of the pixels that are not black.
struct Box {
    // Starts inside out, so the first lit pixel sets all four sides through min and max. If no
    // pixel is lit, right stays below left and Empty() holds.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // inclusive
    bool Empty() const { return right < left; }
    // The + 1 is there because right is inclusive: columns 100..299 span 100 to 300, so the centre
    // is 200. An empty box has no meaningful centre, so callers check Empty() first.
    double CentreX() const { return (left + right + 1) * 0.5; }
    double CentreY() const { return (top + bottom + 1) * 0.5; }
};

// Compares with exact black, so even a faint pixel of a blended glyph edge widens the box.
Box LitBox(const Frame& frame)
{
    Box box;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (!(frame.At(x, y) == kBlack)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Every pixel is `color` where expected(x, y) says so and black elsewhere; pixels for which
// expected gives nothing are not checked.
void ExpectPixels(const Frame& frame, const std::function<std::optional<Rgb>(int, int)>& expected)
{
    // Counts all mismatches, while the loop below describes the first ten, so a wholly wrong frame
    // does not flood the log.
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const std::optional<Rgb> want = expected(x, y);
            if (!want || frame.At(x, y) == *want)
                continue;
            if (++wrong <= 10)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << frame.At(x, y) << ", expected " << *want;
        }
    EXPECT_EQ(wrong, 0);
}

// Even-odd inside test at a pixel centre; nothing when the centre lies on an edge, where
// either answer is right.
std::optional<bool> CentreInside(const std::vector<Point2>& polygon, int px, int py)
{
    // A pixel is judged at its centre: pixel 20 is tested at 20.5.
    const double x = px + 0.5;
    const double y = py + 0.5;
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge is tested too. For an
    // empty polygon the size minus one wraps around, but the loop body never runs and the result
    // is false.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point2 &a = polygon[i], &b = polygon[j];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        // A repeated point gives an edge of length zero, which would divide by zero below.
        if (length > 0) {
            // t is where the centre projects onto the edge, 0 at a and 1 at b. The cross product
            // divided by the length is the distance to the edge's line. Example: on the edge from
            // (80, 20) to (20, 80), pixel (50, 49) has its centre at (50.5, 49.5), exactly on the
            // line, so it gets no answer.
            const double t = ((x - a.x) * dx + (y - a.y) * dy) / (length * length);
            if (t >= 0 && t <= 1 && std::abs((x - a.x) * dy - (y - a.y) * dx) / length < 1e-3)
                return std::nullopt;
        }
        // Counts edges crossed by a ray going right from the centre. Since both ends use the same
        // strict comparison, a corner at the ray's height is not counted twice, and a horizontal
        // edge fails the first test before the division by b.y - a.y.
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

// The lambda keeps its own copy of the polygon, so it stays valid when the caller passes a
// temporary list, as the cooldown test does.
std::function<std::optional<Rgb>(int, int)> PolygonPixels(const std::vector<Point2>& polygon, Rgb color)
{
    return [polygon, color](int x, int y) -> std::optional<Rgb> {
        const std::optional<bool> inside = CentreInside(polygon, x, y);
        if (!inside)
            return std::nullopt;
        return *inside ? color : kBlack;
    };
}

std::vector<uint8_t> Png(int width, int height, const ImageFiles::PixelAt& pixel)
{
    return ImageFiles::MakePng(width, height, pixel);
}

class RenderWindow : public Testing::WindowTest {
protected:
    RenderWindow() : WindowTest(kWidth, kHeight) {}
};

TEST_F(RenderWindow, FillRectCoversExactlyItsRectangleInCallOrder)
{
    const Frame frame = Draw([](Renderer& r) {
        // The arguments are x, y, width and height: columns 10..39 and rows 20..59. The second
        // rectangle shares columns 30..39 and rows 50..59 with it, and those must come out green.
        r.FillRect(10, 20, 30, 40, {1, 0, 0});
        r.FillRect(30, 50, 20, 20, {0, 1, 0}); // painted over the first
    });
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    ExpectPixels(frame, [](int x, int y) -> std::optional<Rgb> {
        if (x >= 30 && x < 50 && y >= 50 && y < 70)
            return kGreen;
        if (x >= 10 && x < 40 && y >= 20 && y < 60)
            return kRed;
        return kBlack;
    });
    // Both rectangles must go out in a single draw call, so batching has to keep the call order.
    EXPECT_EQ(device->LastDrawCalls(), 1);
}

TEST_F(RenderWindow, DrawRectIsAOnePixelOutlineOnWholePixels)
{
    // The outline includes the far edge: a width of 20 from x = 50 lights columns 50 and 70, so it
    // is 21 pixels wide, one more than FillRect would cover.
    const Frame frame = Draw([](Renderer& r) { r.DrawRect(50, 60, 20, 10, {1, 1, 1}); });
    ExpectPixels(frame, [](int x, int y) -> std::optional<Rgb> {
        const bool onColumn = (x == 50 || x == 70) && y >= 60 && y <= 70;
        const bool onRow = (y == 60 || y == 70) && x >= 50 && x <= 70;
        return onColumn || onRow ? kWhite : kBlack;
    });
}

TEST_F(RenderWindow, FillShapeFillsTriangleAndConcavePolygon)
{
    const std::vector<Point2> triangle{{20, 20}, {80, 20}, {20, 80}};
    // The last point is pulled inward, which makes the shape concave: on row 60 the fill starts
    // near x = 150 instead of 120.
    const std::vector<Point2> arrow{{120.3f, 20.2f}, {200.7f, 60.1f}, {120.3f, 100.4f}, {150.6f, 60.1f}};
    CaptureStderr();
    const Frame frame = Draw([&](Renderer& r) {
        r.FillShape(triangle.data(), 3, {1, 0, 0});
        r.FillShape(arrow.data(), 4, {0, 1, 0});
        // A single point has no area: nothing blue may appear, and the call reports the error
        // checked below.
        r.FillShape(arrow.data(), 1, {0, 0, 1});
    });
    EXPECT_EQ(GetCapturedStderr(), "Failed to draw shape: cannot draw shape from 1 point only\n");
    const auto inTriangle = PolygonPixels(triangle, kRed);
    const auto inArrow = PolygonPixels(arrow, kGreen);
    // The triangle ends at x = 80 and the arrow starts at 120.3, so splitting at 100 checks each
    // half against its own shape and the gap between them for black.
    ExpectPixels(frame, [&](int x, int y) { return x < 100 ? inTriangle(x, y) : inArrow(x, y); });
    // The notch of the arrow stays empty.
    EXPECT_EQ(frame.At(135, 60), kBlack);
    EXPECT_EQ(frame.At(160, 60), kGreen);
}

TEST_F(RenderWindow, CooldownFillsItsPolygonAndNothingElse)
{
    const Frame half = Draw([](Renderer& r) { r.DrawCooldown(100, 200, 48, 48, 0.5f); });
    // Half a cooldown covers the left half of the box, columns 100..123. The slightly slanted edge
    // still leaves column 123 inside on the lowest row: at y = 247.5 the edge is at about 123.51
    // and the pixel centre at 123.5.
    ExpectPixels(half, PolygonPixels({{124, 224}, {123.5f, 248}, {100, 248}, {100, 200}, {124, 200}}, kBlue));

    const Frame full = Draw([](Renderer& r) { r.DrawCooldown(100, 200, 48, 48, 1.0f); });
    ExpectPixels(full, [](int x, int y) {
        return x >= 100 && x < 148 && y >= 200 && y < 248 ? kBlue : kBlack;
    });
}

TEST_F(RenderWindow, TextIsCentredInItsBoxAndWrapsAtSpaces)
{
    const Frame single = Draw([](Renderer& r) { r.DrawText(100, 100, 200, 60, "Vantrel's MOBA"); });
    const Box line = LitBox(single);
    ASSERT_FALSE(line.Empty());
    // The box spans x 100..300 and y 100..160, so its centre is (200, 130). The slack is needed
    // because lit glyph pixels are measured, and they need not fill the line evenly.
    EXPECT_NEAR(line.CentreX(), 200, 2.0);
    EXPECT_NEAR(line.CentreY(), 130, 2.0);
    EXPECT_LT(line.bottom - line.top, 19) << "one line";
    EXPECT_GT(line.right - line.left, 100);

    const Frame wrapped = Draw([](Renderer& r) { r.DrawText(140, 100, 120, 100, {1, 1, 0}, "Waiting for other players"); });
    const Box lines = LitBox(wrapped);
    ASSERT_FALSE(lines.Empty());
    EXPECT_GE(lines.left, 140);
    EXPECT_LE(lines.right, 260);
    EXPECT_GT(lines.bottom - lines.top, 22) << "two lines or more";
    EXPECT_NEAR(lines.CentreX(), 200, 2.0);
    EXPECT_NEAR(lines.CentreY(), 150, 3.0);
    for (int y = lines.top; y <= lines.bottom; ++y)
        for (int x = lines.left; x <= lines.right; ++x) {
            // Blending yellow over black scales red and green alike and leaves blue at 0, so the
            // check holds for partly covered edge pixels too.
            const Rgb c = wrapped.At(x, y);
            ASSERT_TRUE(c.b == 0 && c.r == c.g) << "yellow text, edges blended over black";
        }

    // A box too low for its text does not clip it.
    const Frame spilled = Draw([](Renderer& r) { r.DrawText(100, 100, 200, 4, "Tall"); });
    // The box covers rows 100..103. Lit pixels both above and below it show that the text stays
    // centred and spills over on both sides.
    const Box spill = LitBox(spilled);
    ASSERT_FALSE(spill.Empty());
    EXPECT_LT(spill.top, 100);
    EXPECT_GT(spill.bottom, 104);
}

TEST_F(RenderWindow, BitmapIsStretchedOverItsRectangle)
{
    // 2 x 2 texels: red, green / blue, white.
    renderer->AddBitmap("MenuButton", Png(2, 2, [](int x, int y) {
        const uint8_t colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        // Texels are stored row by row: x = 0, y = 1 gives index 2, blue.
        const uint8_t* c = colors[y * 2 + x];
        return ImageFiles::Rgba{c[0], c[1], c[2], c[3]};
    }));
    const Frame frame = Draw([](Renderer& r) { r.DrawBitmap(20, 20, 100, 100, "MenuButton"); });
    // Two texels over 100 pixels put the texel centres 25 pixels in from the edges. The corner
    // samples lie outside those centres, so they show a pure colour as long as sampling clamps at
    // the border; wrapping would mix in the opposite texel.
    EXPECT_EQ(frame.At(22, 22), kRed);
    EXPECT_EQ(frame.At(117, 22), kGreen);
    EXPECT_EQ(frame.At(22, 117), kBlue);
    EXPECT_EQ(frame.At(117, 117), kWhite);
    // Linear filtering blends the four texels in the middle.
    const Rgb middle = frame.At(70, 70);
    // In each channel two of the four texels are 255 and two are 0, so an even blend gives 127.5.
    EXPECT_NEAR(middle.r, 128, 12);
    EXPECT_NEAR(middle.g, 128, 12);
    EXPECT_NEAR(middle.b, 128, 12);
    EXPECT_EQ(frame.At(19, 19), kBlack);
    EXPECT_EQ(frame.At(120, 120), kBlack);
    EXPECT_EQ(LitBox(frame).left, 20);
    EXPECT_EQ(LitBox(frame).bottom, 119);
}

TEST_F(RenderWindow, TintMultipliesTheBitmapColour)
{
    renderer->AddBitmap("MenuButton", Png(2, 2, [](int, int) { return ImageFiles::Rgba{255, 128, 0, 255}; }));
    const Frame frame = Draw([](Renderer& r) {
        r.DrawBitmap(10, 10, 20, 20, "MenuButton", Color3{0.5f, 1.0f, 1.0f});
        r.DrawBitmap(40, 10, 20, 20, "MenuButton");
    });
    const Rgb tinted = frame.At(20, 20);
    // Red becomes 255 * 0.5 = 127.5, which may round either way, while green keeps its 128.
    EXPECT_NEAR(tinted.r, 128, 2);
    EXPECT_NEAR(tinted.g, 128, 2);
    EXPECT_EQ(tinted.b, 0);
    // The second bitmap has no tint, so it must not inherit the one from the call before.
    EXPECT_EQ(frame.At(50, 20), (Rgb{255, 128, 0}));
}

TEST_F(RenderWindow, UnknownBitmapDrawsGenericIcon)
{
    renderer->AddBitmap("GenericIcon", ImageFiles::MakeBmp(4, 4, [](int, int) { return ImageFiles::Rgba{0, 255, 0, 255}; }));
    // This name was never added, so the icon registered above has to take its place. Its single
    // colour makes the stretched result exact.
    const Frame frame = Draw([](Renderer& r) { r.DrawBitmap(50, 60, 48, 48, "FootballPersonIcon"); });
    ExpectPixels(frame, [](int x, int y) { return x >= 50 && x < 98 && y >= 60 && y < 108 ? kGreen : kBlack; });
}

TEST_F(RenderWindow, BitmapsLoadedOnAWorkerAreCompleteWhenItFinishes)
{
    // Written by the loader thread and polled by the drawing loop, hence atomic.
    std::atomic<bool> finished = false;
    std::thread loader([&] {
        renderer->LoadRenderablesFrom([](const std::string& path) {
            if (!path.ends_with(".bmp"))
                return TestAssets::GameAssets()(path);
            // Returns PNG data under a .bmp name, so loading must go by the content and not the
            // extension.
            return Png(8, 8, [](int, int) { return ImageFiles::Rgba{255, 0, 255, 255}; });
        }, TestAssets::GameRenderables());
        finished = true;
    });
    // The main thread keeps drawing the loading text meanwhile.
    int frames = 0;
    // The second condition guarantees at least one frame drawn even if the loader finishes before
    // the loop starts.
    while (!finished || frames == 0) {
        Draw([](Renderer& r) { r.DrawText(0, 0, kWidth, kHeight, "Loading Assets..."); });
        ++frames;
    }
    loader.join();
    // This is the first frame after loading ended, so both bitmaps must show at once, without a
    // further frame to catch up.
    const Frame frame = Draw([](Renderer& r) {
        r.DrawBitmap(10, 10, 30, 30, "MenuButton");
        r.DrawBitmap(50, 10, 30, 30, "GenericIcon");
    });
    EXPECT_EQ(frame.At(25, 25), (Rgb{255, 0, 255}));
    EXPECT_EQ(frame.At(65, 25), (Rgb{255, 0, 255}));
}

TEST_F(RenderWindow, WithoutALoadingContextBitmapsUploadWhenFirstDrawn)
{
    // Declared in the test body, so it is destroyed before the fixture's members; see the reset at
    // the end.
    Testing::UnsharedSurface unshared(*surface);
    CaptureStderr();
    ReplaceRenderer(&unshared);
    EXPECT_EQ(GetCapturedStderr(), "Failed to create the loading context; loaded images upload on first use\n");

    std::thread loader([&] {
        renderer->LoadRenderablesFrom([](const std::string& path) {
            if (!path.ends_with(".bmp"))
                return TestAssets::GameAssets()(path);
            return ImageFiles::MakeBmp(3, 3, [](int, int) { return ImageFiles::Rgba{0, 255, 255, 255}; });
        }, TestAssets::GameRenderables());
    });
    loader.join();
    // With no loading context the worker leaves the image waiting, and this first draw has to
    // upload it and show it in the same frame.
    const Frame frame = Draw([](Renderer& r) { r.DrawBitmap(10, 10, 30, 30, "GenericIcon"); });
    ExpectPixels(frame, [](int x, int y) { return x >= 10 && x < 40 && y >= 10 && y < 40 ? Rgb{0, 255, 255} : kBlack; });
    // The fixture's renderer was made with a pointer to the local surface, so it must go before
    // that surface does.
    renderer.reset();
}

TEST_F(RenderWindow, ViewportAndAspectFollowAResize)
{
    window->SetSize(WindowMode::Windowed, 640, 480);
    // The new size may arrive later as a window event, so events are polled for up to 200 * 5 ms,
    // about a second.
    for (int i = 0; i < 200 && window->width != 640; ++i) {
        window->PollEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(window->width, 640);
    CaptureStdout();
    // The test passes the new size on to the renderer itself; polling the window is not relied on
    // for that.
    renderer->Resize(window->width, window->height);
    EXPECT_EQ(GetCapturedStdout(), "[DIRECT3D]: new dimension 640-480\n");
    // The horizontal scale is divided by the aspect ratio: 1.76749 * 480 / 640 is about 1.3256.
    EXPECT_NEAR(renderer->GetProjection().m[0][0], 1.76749f * 480.0f / 640.0f, 1e-5f);

    // Mesa's software driver hands out the larger buffer from the next present on.
    Draw([](Renderer&) {});
    const Frame frame = Draw([](Renderer& r) {
        // Fills the whole new area, so a viewport left at 400 x 300 would show up as pixels that
        // are not red.
        r.FillRect(0, 0, 640, 480, {1, 0, 0});
        r.FillRect(600, 440, 40, 40, {0, 0, 1});
    });
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    ExpectPixels(frame, [](int x, int y) { return x >= 600 && y >= 440 ? kBlue : kRed; });
}

TEST_F(RenderWindow, FullscreenSwitchesAreLogged)
{
    CaptureStdout();
    renderer->SetFullscreen(true);
    renderer->SetFullscreen(false);
    EXPECT_EQ(GetCapturedStdout(), "[DIRECT3D]: Going fullscreen!\n[DIRECT3D]: Going Windowed!\n");
}

TEST(RenderWithoutWindow, FailedInitialisationDrawsNothingAndDoesNotCrash)
{
    Renderer renderer(CreateGlDevice());
    CaptureStderr();
    // A null surface makes initialisation fail with a message and no exception. The calls below
    // then run on a renderer that has nothing to draw into.
    renderer.Initialize(nullptr, false, 640, 480);
    EXPECT_EQ(GetCapturedStderr(), "Failed to create Direct3D device. no window to draw into\n");
    renderer.BeginFrame();
    renderer.UpdateCamera();
    renderer.FillRect(0, 0, 10, 10, {1, 1, 1});
    renderer.DrawText(0, 0, 100, 20, "text");
    renderer.AddBitmap("GenericIcon", ImageFiles::MakeBmp(2, 2, [](int, int) { return ImageFiles::Rgba{1, 2, 3, 255}; }));
    renderer.DrawBitmap(0, 0, 10, 10, "x");
    // False tells the caller that no frame was presented.
    EXPECT_FALSE(renderer.EndFrame());
    CaptureStdout();
    // Resizing still logs the new dimension after the failed start.
    renderer.Resize(320, 200);
    EXPECT_EQ(GetCapturedStdout(), "[DIRECT3D]: new dimension 320-200\n");
}

} // namespace
} // namespace Dravo
