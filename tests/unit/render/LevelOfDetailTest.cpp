// Which mesh a model's node draws at a size on screen, how a point's size on screen follows
// from the camera, and models whose levels name meshes they lack.
#include "gltf/GltfModel.h"
#include "render/RecordingDevice.h"
#include "render/RenderModel.h"
#include "render/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace Dravo {
namespace {

TEST(LevelOfDetail, LightestLevelWithinTheErrorOnScreen)
{
    // Own mesh 0; a level straying 2 units (mesh 3), and a lighter one straying 6 (mesh 5).
    const RenderNode node{0, 0, {{3, 2.0f}, {5, 6.0f}}};
    const struct {
        float pixelsPerUnit; // a 350-unit champion stands 350 x this many pixels tall
        float maxErrorPixels;
        int32_t mesh;
    } cases[] = {
        {2.0f, 3.0f, 0},       // near: 4 pixels off is too much
        {1.5f, 3.0f, 3},       // 3 pixels: allowed, exactly at the limit
        {1.0f, 3.0f, 3},       // the lighter one would be 6 pixels off
        {0.5f, 3.0f, 5},       // both within 3 pixels
        {0.01f, 3.0f, 5},      // far off
        {0.0f, 3.0f, 5},       // a point
        {0.5f, 0.0f, 0},       // full meshes only
        {INFINITY, 3.0f, 0},   // at the camera's plane
        {NAN, 3.0f, 0},        // a broken camera
        {0.5f, INFINITY, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMesh(node, c.pixelsPerUnit, c.maxErrorPixels), c.mesh)
            << c.pixelsPerUnit << " pixels a unit, " << c.maxErrorPixels << " pixels allowed";

    const RenderNode plain{4, 0, {}};
    EXPECT_EQ(ChooseMesh(plain, 0.01f, 3.0f), 4);
}

TEST(LevelOfDetail, PixelsPerUnitFollowDepthAndViewport)
{
    // Camera at the origin looking down -z with a 90-degree vertical field: one unit at depth d
    // covers height / 2 / d pixels.
    const Float4x4 projection = PerspectiveFovRH(3.14159265f / 2, 4.0f / 3.0f, 1.0f, 10000.0f);
    const float yScale = projection.m[1][1];
    EXPECT_NEAR(PixelsPerUnit(projection, yScale, 600, {0, 0, -100}), 3.0f, 1e-4f);
    EXPECT_NEAR(PixelsPerUnit(projection, yScale, 600, {250, -80, -100}), 3.0f, 1e-4f) << "off-centre: same depth";
    EXPECT_NEAR(PixelsPerUnit(projection, yScale, 1080, {0, 0, -300}), 1.8f, 1e-4f);
    EXPECT_TRUE(std::isinf(PixelsPerUnit(projection, yScale, 600, {0, 0, 0})));
    EXPECT_TRUE(std::isinf(PixelsPerUnit(projection, yScale, 600, {0, 0, 50}))) << "behind the camera";
}

TEST(LevelOfDetail, LevelsAreBuiltAndOnesNamingMissingMeshesRejected)
{
    GltfModel model;
    GltfVertex v;
    model.meshes[0].vertices = {v, v, v};
    model.meshes[0].indices = {0, 1, 2};
    model.meshes[1] = model.meshes[0];
    model.nodes[0].mesh = 0;
    model.nodes[0].levels = {{1, 4.0f}};
    RecordingDevice device;
    const auto built = BuildRenderModel(model, device, [](auto) { return nullptr; });
    ASSERT_EQ(built->nodes.at(0).levels.size(), 1u);
    EXPECT_EQ(built->nodes.at(0).levels[0].mesh, 1);
    EXPECT_EQ(built->nodes.at(0).levels[0].error, 4.0f);

    model.nodes[0].levels = {{1, 4.0f}, {7, 9.0f}};
    EXPECT_THROW(BuildRenderModel(model, device, [](auto) { return nullptr; }), std::runtime_error);
}

} // namespace
} // namespace Dravo
