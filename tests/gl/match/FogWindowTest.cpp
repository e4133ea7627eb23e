// The ground's fog drawn by OpenGL: the game map from the default camera with the left half of
// the ground seen and the right half fogged, against the same map drawn clear.
#include "render/Renderer.h"
#include "support/WindowTest.h"
#include "unit/render/TestAssets.h"

#include <gtest/gtest.h>

#include <vector>

namespace Dravo {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

class FogWindow : public Testing::WindowTest {
protected:
    FogWindow() : WindowTest(kWidth, kHeight) {}
};

int Brightness(const Testing::Rgb& c)
{
    return c.r + c.g + c.b;
}

TEST_F(FogWindow, GroundOutsideSightIsDarkerAndGreyerThanInside)
{
    testing::internal::CaptureStdout();
    renderer->LoadRenderablesFrom(TestAssets::GameAssets(), TestAssets::GameRenderables());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(renderer->HasModel("map1"));

    // 80 x 80 cells of 100 from (-2000, 2000): seen west of x = 2000 (the view's middle).
    constexpr int kCells = 80;
    std::vector<uint8_t> light(kCells * kCells, 0);
    for (int row = 0; row < kCells; ++row)
        for (int column = 0; column < kCells / 2; ++column)
            light[static_cast<size_t>(row * kCells + column)] = 255;
    const GroundFog fog{-2000.0f, 2000.0f, 100.0f, kCells, kCells, light};

    renderer->SetGroundFog(nullptr);
    const Testing::Frame clear = Draw([](Renderer& r) { r.DrawMap("map1"); });
    renderer->SetGroundFog(&fog);
    const Testing::Frame fogged = Draw([](Renderer& r) { r.DrawMap("map1"); });

    // Columns well away from the soft edge, down the middle of the view's height.
    int seenSame = 0, darker = 0, samples = 0;
    for (int y = kHeight / 3; y < 2 * kHeight / 3; y += 16) {
        for (int x = 40; x < kWidth / 2 - 120; x += 16)
            seenSame += std::abs(Brightness(fogged.At(x, y)) - Brightness(clear.At(x, y))) <= 6 ? 1 : 0;
        for (int x = kWidth / 2 + 120; x < kWidth - 40; x += 16) {
            ++samples;
            darker += Brightness(fogged.At(x, y)) * 2 < Brightness(clear.At(x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(samples, 100);
    EXPECT_EQ(darker, samples) << "fogged ground at most half as bright";
    EXPECT_EQ(seenSame, samples) << "seen ground as without fog";

    // A fogged pixel is greyer: its channels lie closer together than the clear one's.
    const Testing::Rgb a = clear.At(3 * kWidth / 4, kHeight / 2), b = fogged.At(3 * kWidth / 4, kHeight / 2);
    const auto spread = [](const Testing::Rgb& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    EXPECT_LT(spread(b), spread(a));
}

} // namespace
} // namespace Dravo
