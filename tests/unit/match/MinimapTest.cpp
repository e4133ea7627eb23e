// The minimap on a recording renderer: its place on frames of several sizes, ground to pixels
// and back, the extent taken from a navigation mesh, what it draws, the camera's ground
// outline, and the picture contentgen packs for the game's map.
#include "match/Minimap.h"

#include "Models.h"
#include "assets/AssetManager.h"
#include "match/Picking.h"
#include "navmesh/NavMesh.h"
#include "render/Image.h"
#include "render/RecordingDevice.h"
#include "render/Renderer.h"
#include "support/GameArchives.h"
#include "support/RecordingRenderer.h"
#include "support/TempFolder.h"
#include "support/TestBitmaps.h"
#include "unit/render/TestImages.h"
#include "PakWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Dravo {
namespace {

using K = Draw2D::Kind;

// ---- Placement and mapping ------------------------------------------------------------------

TEST(Minimap, MapsGroundToPixelsAndBackOnFramesOfEverySize)
{
    const struct {
        int32_t width, height;
        MinimapRect rect;
    } frames[] = {
        {1024, 768, {824, 568, 200}},    // the size it is made for
        {1280, 720, {1092, 532, 188}},   // 187.5 rounds up
        {2048, 1536, {1648, 1136, 400}}, // twice the height, twice the size
        {800, 600, {644, 444, 156}},
        {300, 2, {299, 1, 1}},           // never smaller than a pixel
    };
    const Minimap minimap({1000.0f, -7000.0f, 6000.0f});
    for (const auto& f : frames) {
        const MinimapRect rect = MinimapPlacement(f.width, f.height);
        EXPECT_EQ(rect.left, f.rect.left) << f.width << "x" << f.height;
        EXPECT_EQ(rect.top, f.rect.top) << f.width << "x" << f.height;
        EXPECT_EQ(rect.size, f.rect.size) << f.width << "x" << f.height;
        const float size = static_cast<float>(rect.size);
        const float unitsPerPixel = 6000.0f / size;

        // The extent's far-left corner is the top-left corner; +x runs right, +z down.
        const Point2 topLeft = minimap.ToScreen(1000.0f, -7000.0f, f.width, f.height);
        const Point2 bottomRight = minimap.ToScreen(7000.0f, -1000.0f, f.width, f.height);
        EXPECT_FLOAT_EQ(topLeft.x, static_cast<float>(rect.left));
        EXPECT_FLOAT_EQ(topLeft.y, static_cast<float>(rect.top));
        EXPECT_FLOAT_EQ(bottomRight.x, static_cast<float>(rect.left) + size);
        EXPECT_FLOAT_EQ(bottomRight.y, static_cast<float>(rect.top) + size);

        // Ground -> pixel -> ground comes back within a pixel's worth of ground.
        for (const auto& [x, z] : {std::pair{1000.0f, -7000.0f}, {4321.0f, -2345.0f}, {6999.0f, -1001.0f}}) {
            const Point2 p = minimap.ToScreen(x, z, f.width, f.height);
            const Float3 back = minimap.ToGround(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), f.width, f.height);
            EXPECT_NEAR(back.x, x, unitsPerPixel) << f.width << "x" << f.height;
            EXPECT_NEAR(back.z, z, unitsPerPixel) << f.width << "x" << f.height;
            EXPECT_EQ(back.y, 0.0f);
        }
        // Pixel -> ground -> pixel lands on the pixel's centre.
        for (const auto& [dx, dy] : {std::pair{0, 0}, {rect.size - 1, rect.size / 3}, {rect.size / 2, rect.size - 1}}) {
            const Float3 g = minimap.ToGround(rect.left + dx, rect.top + dy, f.width, f.height);
            const Point2 p = minimap.ToScreen(g.x, g.z, f.width, f.height);
            EXPECT_NEAR(p.x, static_cast<float>(rect.left + dx) + 0.5f, 0.01f);
            EXPECT_NEAR(p.y, static_cast<float>(rect.top + dy) + 0.5f, 0.01f);
        }

        // On it up to its last pixel; pixels beside it give the nearest edge of the ground.
        EXPECT_TRUE(minimap.Contains(rect.left, rect.top, f.width, f.height));
        EXPECT_TRUE(minimap.Contains(f.width - 1, f.height - 1, f.width, f.height));
        EXPECT_FALSE(minimap.Contains(rect.left - 1, f.height - 1, f.width, f.height));
        EXPECT_FALSE(minimap.Contains(f.width - 1, rect.top - 1, f.width, f.height));
        EXPECT_FALSE(minimap.Contains(f.width, f.height - 1, f.width, f.height));
        const Float3 beyond = minimap.ToGround(rect.left - 50, f.height + 50, f.width, f.height);
        EXPECT_EQ(beyond.x, 1000.0f);
        EXPECT_EQ(beyond.z, -1000.0f);
    }
}

NavMesh MeshOf(const std::string& text)
{
    std::list<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    NavMesh mesh;
    mesh.Load(lines);
    return mesh;
}

TEST(Minimap, ExtentIsTheSquareAroundTheNavigationMesh)
{
    const struct {
        const char* name;
        std::string mesh;
        MapExtent expected;
    } cases[] = {
        {"square", "v 0 0 0\nv 6000 0 0\nv 6000 0 -6000\nf 0 1 2\n", {0, -6000, 6000}},
        // The longer side sets the square, centred on the shorter one.
        {"wide", "v -100 0 10\nv 300 0 10\nv 300 0 -90\nf 0 1 2\n", {-100, -240, 400}},
        {"deep", "v 0 0 0\nv 50 0 0\nv 50 0 -200\nf 0 1 2\n", {-75, -200, 200}},
        {"two triangles", "v 0 0 0\nv 10 0 0\nv 0 0 -10\nv 500 0 -500\nf 0 1 2\nf 1 3 2\n", {0, -500, 500}},
        {"a point", "v 7 0 -7\nf 0 0 0\n", {6.5f, -7.5f, 1}},
        {"empty", "", {0, 0, 1}},
    };
    for (const auto& c : cases) {
        const MapExtent extent = MapExtentOf(MeshOf(c.mesh));
        EXPECT_FLOAT_EQ(extent.minX, c.expected.minX) << c.name;
        EXPECT_FLOAT_EQ(extent.minZ, c.expected.minZ) << c.name;
        EXPECT_FLOAT_EQ(extent.side, c.expected.side) << c.name;
    }
}

// ---- Drawing --------------------------------------------------------------------------------

// A Renderer over a recording device at 1024 x 768, with the generic icon cached (what a
// missing bitmap falls back to elsewhere).
class MinimapDrawing : public testing::Test, protected Testing::RecordingRenderer {
protected:
    static constexpr int32_t kWidth = 1024;
    static constexpr int32_t kHeight = 768;

    MinimapDrawing() : RecordingRenderer(kWidth, kHeight)
    {
        Testing::AddBitmaps(*renderer, {"GenericIcon"});
    }

    const std::vector<Draw2D>& Draw(const UnitMap& scene, const GameObject* own)
    {
        device->draws.clear();
        minimap.Draw(*renderer, scene, own, kWidth, kHeight);
        return device->draws;
    }

    GameObject& Add(uint64_t kind, int32_t team, float x, float z)
    {
        const float at[3] = {x, 0.0f, z};
        EXPECT_TRUE(Spawn(scene, nextId, kind, team, at, err));
        return *scene.at(nextId++);
    }

    Minimap minimap{{0.0f, -6000.0f, 6000.0f}}; // 30 units a pixel, from (824, 568)
    UnitMap scene;
    uint64_t nextId = 1;
    std::ostringstream err;
};

struct Circle {
    Point2 centre;
    float radius = 0;
    Color3 color;
};

// The shapes of `draws` with more than four corners, read as circles.
std::vector<Circle> Circles(const std::vector<Draw2D>& draws)
{
    std::vector<Circle> circles;
    for (const Draw2D& d : draws) {
        if (d.kind != K::FillShape || d.points.size() <= 4)
            continue;
        Circle c;
        for (const Point2& p : d.points) {
            c.centre.x += p.x / static_cast<float>(d.points.size());
            c.centre.y += p.y / static_cast<float>(d.points.size());
        }
        c.radius = std::hypot(d.points[0].x - c.centre.x, d.points[0].y - c.centre.y);
        c.color = d.color;
        circles.push_back(c);
    }
    return circles;
}

// The four-cornered shapes: the outline's sides.
std::vector<const Draw2D*> Lines(const std::vector<Draw2D>& draws)
{
    std::vector<const Draw2D*> lines;
    for (const Draw2D& d : draws)
        if (d.kind == K::FillShape && d.points.size() == 4)
            lines.push_back(&d);
    return lines;
}

TEST_F(MinimapDrawing, PictureTowersMinionsChampionsAndTheOwnRingInTeamColours)
{
    renderer->AddBitmap(kMinimapPicturePath, Testing::TinyBmp());
    Add(1, 0, 1500, -1500);                   // a tower: (874, 718)
    Add(4, 1, 3000, -3000);                   // a minion: (924, 668)
    Add(2, 1, 4500, -600);                    // a champion: (974, 748)
    GameObject& own = Add(2, 0, 600, -4500);  // (844, 618)
    Add(3, 0, 2000, -2000);                   // a missile: not marked
    Add(0, 0, 2000, -2000);                   // an invisible marker: not marked
    Add(4, 0, 9000, -3000);                   // off the map: not marked
    // Effects are not units: the minimap is never handed them.
    // The camera far off the map: no outline in this case.
    renderer->camera.position[0] = 50000.0f;

    const auto& d = Draw(scene, &own);
    ASSERT_GE(d.size(), 3u);
    EXPECT_EQ(d.front().kind, K::Bitmap);
    EXPECT_EQ(d.front().text, kMinimapPicturePath);
    EXPECT_EQ(d.front().rect, (RectF{824, 568, 1024, 768}));
    EXPECT_EQ(d.back().kind, K::DrawRect) << "a frame over everything";
    EXPECT_EQ(d.back().rect, (RectF{824, 568, 1024, 768}));
    EXPECT_EQ(d.back().color, (Color3{0, 0, 0}));

    const Color3 blue = MinimapTeamColor(0), red = MinimapTeamColor(1), white{1, 1, 1};
    int towers = 0;
    for (const Draw2D& draw : d)
        if (draw.kind == K::FillRect) {
            ++towers;
            EXPECT_EQ(draw.rect, (RectF{871, 715, 877, 721}));
            EXPECT_EQ(draw.color, blue);
        }
    EXPECT_EQ(towers, 1);

    // Minions, then champions, the own one last on its white ring.
    const struct {
        float x, y, radius;
        Color3 color;
    } expected[] = {{924, 668, 2, red}, {974, 748, 5, red}, {844, 618, 7.5f, white}, {844, 618, 5, blue}};
    const std::vector<Circle> circles = Circles(d);
    ASSERT_EQ(circles.size(), std::size(expected));
    for (size_t i = 0; i < circles.size(); ++i) {
        EXPECT_NEAR(circles[i].centre.x, expected[i].x, 0.01f) << i;
        EXPECT_NEAR(circles[i].centre.y, expected[i].y, 0.01f) << i;
        EXPECT_NEAR(circles[i].radius, expected[i].radius, 0.01f) << i;
        EXPECT_EQ(circles[i].color, expected[i].color) << i;
    }
    EXPECT_TRUE(Lines(d).empty());
}

TEST_F(MinimapDrawing, WithoutThePictureAPlainDarkGreenSquareNotTheFallbackIcon)
{
    renderer->camera.position[0] = 50000.0f;
    const auto& d = Draw(scene, nullptr);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].kind, K::FillRect);
    EXPECT_EQ(d[0].rect, (RectF{824, 568, 1024, 768}));
    EXPECT_GT(d[0].color.g, d[0].color.r);
    EXPECT_GT(d[0].color.g, d[0].color.b);
    EXPECT_LT(d[0].color.g, 0.4f);
    EXPECT_EQ(d[1].kind, K::DrawRect);
}

// The outline's corners are where the frame's corner rays meet the ground: projected back they
// land on the frame's corners, however high and steep the camera looks.
TEST_F(MinimapDrawing, OutlineIsTheGroundTheCameraSees)
{
    const struct {
        const char* name;
        Float3 eye;
        Float3 angles;
    } cameras[] = {
        {"the match's camera", {3000, 1500, -2000}, {-60, 0, 0}},
        {"straight down", {3000, 2000, -3000}, {-90, 0, 0}},
        {"low and flat", {3000, 1000, -2000}, {-45, 0, 0}},
    };
    for (const auto& c : cameras) {
        Camera& camera = renderer->camera;
        camera.position[0] = c.eye.x;
        camera.position[1] = c.eye.y;
        camera.position[2] = c.eye.z;
        camera.rotation[0] = c.angles.x;
        camera.rotation[1] = c.angles.y;
        camera.rotation[2] = c.angles.z;
        Float3 ground[4];
        ViewGround(camera, kWidth, kHeight, ground);
        const Point2 corners[4] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(ground[k].y, 0.0f);
            const Point2 back = ProjectToScreen(camera, kWidth, kHeight, ground[k]);
            EXPECT_NEAR(back.x, corners[k].x, 0.5f) << c.name << " corner " << k;
            EXPECT_NEAR(back.y, corners[k].y, 0.5f) << c.name << " corner " << k;
        }

        // Drawn whole (the view lies inside the map): each side runs between two corners.
        const auto lines = Lines(Draw(scene, nullptr));
        ASSERT_EQ(lines.size(), 4u) << c.name;
        for (int k = 0; k < 4; ++k) {
            const Point2 a = minimap.ToScreen(ground[k].x, ground[k].z, kWidth, kHeight);
            const Point2 b = minimap.ToScreen(ground[(k + 1) % 4].x, ground[(k + 1) % 4].z, kWidth, kHeight);
            Point2 middle;
            for (const Point2& p : lines[k]->points) {
                middle.x += p.x / 4;
                middle.y += p.y / 4;
            }
            EXPECT_NEAR(middle.x, (a.x + b.x) / 2, 0.01f) << c.name << " side " << k;
            EXPECT_NEAR(middle.y, (a.y + b.y) / 2, 0.01f) << c.name << " side " << k;
            EXPECT_EQ(lines[k]->color, (Color3{1, 1, 1}));
        }
    }
}

// Over the map's edge, or looking at the horizon, the outline stays inside the minimap.
TEST_F(MinimapDrawing, OutlineIsCutAtTheMinimapsEdges)
{
    const struct {
        const char* name;
        Float3 eye;
        float pitch;
        size_t minLines;
    } cameras[] = {
        {"over the near-left corner", {100, 1500, 300}, -60, 2},
        {"over the far-right corner", {5900, 1500, -5500}, -60, 2},
        {"at the horizon", {3000, 300, -1000}, -5, 1},
        {"looking up", {3000, 300, -1000}, 20, 0},
        {"far off the map", {-20000, 1500, 0}, -60, 0},
    };
    for (const auto& c : cameras) {
        Camera& camera = renderer->camera;
        camera.position[0] = c.eye.x;
        camera.position[1] = c.eye.y;
        camera.position[2] = c.eye.z;
        camera.rotation[0] = c.pitch;
        const auto lines = Lines(Draw(scene, nullptr));
        EXPECT_GE(lines.size(), c.minLines) << c.name;
        EXPECT_LE(lines.size(), 4u) << c.name;
        for (const Draw2D* line : lines)
            for (const Point2& p : line->points) {
                EXPECT_TRUE(p.x >= 824 && p.x <= 1024 && p.y >= 568 && p.y <= 768)
                    << c.name << ": (" << p.x << ", " << p.y << ")";
            }
    }
}

// ---- The picture ----------------------------------------------------------------------------

void Mount(AssetManager& assets, const std::vector<PakInput>& inputs)
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const Testing::TempFolder folder("minimap_" + std::string(info->name()));
    const auto path = folder / "minimap.pak";
    const std::vector<uint8_t> bytes = BuildPak(inputs);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    testing::internal::CaptureStdout(); // the archive's table listing
    assets.MountArchive(path.string());
    testing::internal::GetCapturedStdout();
}

TEST(MinimapPicture, IsLoadedOnceOrMissingWithOneLine)
{
    const std::vector<uint8_t> png = ImageFiles::MakePng(4, 4, [](int, int) { return ImageFiles::Rgba{1, 2, 3, 255}; });
    const struct {
        const char* name;
        std::vector<PakInput> archive;
        bool cached;
        std::string line;
    } cases[] = {
        {"packed", {{kMinimapPicturePath, png}}, true, ""},
        {"missing", {{"Maps/map1\\other.png", png}}, false,
         "Failed to load asset <Maps/map1\\minimap.png>: the minimap is a plain square\n"},
        {"not an image", {{kMinimapPicturePath, {'P', 'N', 'G', '?'}}}, false,
         "Failed to decode the minimap picture <Maps/map1\\minimap.png>: the minimap is a plain square\n"},
    };
    for (const auto& c : cases) {
        const Testing::RecordingRenderer recording; // without the picture
        const RecordingDevice& device = *recording.device;
        Renderer& renderer = *recording.renderer;
        AssetManager assets;
        Mount(assets, c.archive);
        std::ostringstream log;
        LoadMinimapPicture(assets, renderer, log);
        EXPECT_EQ(renderer.HasBitmap(kMinimapPicturePath), c.cached) << c.name;
        EXPECT_EQ(log.str(), c.line) << c.name;
        // Once cached, a later match takes it from the renderer.
        const int created = device.bitmapsCreated;
        LoadMinimapPicture(assets, renderer, log);
        if (c.cached) {
            EXPECT_EQ(device.bitmapsCreated, created) << c.name;
        }
    }
}

// The picture contentgen packs lies on the square the client maps from the packed navigation
// mesh: each base's ring shows in its team's colour where the client puts the base.
TEST(MinimapPicture, GameMapsPictureMatchesTheClientsMapping)
{
    AssetManager assets;
    Testing::MountGameArchives(assets, {"Maps/Map1.pak"});
    NavMesh mesh;
    mesh.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
    const MapExtent extent = MapExtentOf(mesh);
    const std::optional<Image> picture = DecodeImage(assets.LoadAsset(kMinimapPicturePath));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 256);
    ASSERT_EQ(picture->height, 256);

    const auto pixel = [&](float x, float z) {
        const auto px = static_cast<int32_t>((x - extent.minX) / extent.side * 256.0f);
        const auto py = static_cast<int32_t>((z - extent.minZ) / extent.side * 256.0f);
        EXPECT_TRUE(px >= 0 && px < 256 && py >= 0 && py < 256) << x << ", " << z;
        const size_t at = (static_cast<size_t>(std::clamp(py, 0, 255)) * 256 + static_cast<size_t>(std::clamp(px, 0, 255))) * 4;
        return std::array<int, 3>{picture->rgba[at], picture->rgba[at + 1], picture->rgba[at + 2]};
    };
    // On each base's ring, on the side toward the map's middle.
    const float ring = ContentGen::kBaseRadius + 10.0f;
    const auto blue = pixel(ContentGen::kBaseA.x + ring, ContentGen::kBaseA.z);
    const auto red = pixel(ContentGen::kBaseB.x - ring, ContentGen::kBaseB.z);
    EXPECT_GT(blue[2], blue[0] + 80) << blue[0] << " " << blue[1] << " " << blue[2];
    EXPECT_GT(red[0], red[2] + 80) << red[0] << " " << red[1] << " " << red[2];
}

} // namespace
} // namespace Dravo
