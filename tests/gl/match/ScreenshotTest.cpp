// The main menu and a busy match frame as the player sees them, against pictures taken before
// the renderer was made faster: a frame may differ from its reference only within a small
// tolerance (rounding of the rasteriser), so any speed-up that changes what is drawn fails here.
// DRAVO_WRITE_SCREENSHOTS=1 writes the references instead (after a change meant to be seen);
// a failing run leaves the frame it drew beside the test as <name>-actual.png.
#include "assets/AssetManager.h"
#include "game/EffectKind.h"
#include "match/DrawScene.h"
#include "match/Fog.h"
#include "match/GameObject.h"
#include "match/Minimap.h"
#include "match/ParticleSystem.h"
#include "navmesh/NavMesh.h"
#include "render/Image.h"
#include "render/Renderer.h"
#include "states/CLoadingState.h"
#include "states/MainMenu.h"
#include "support/FakeHandler.h"
#include "support/GameArchives.h"
#include "support/GlWindow.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Dravo {
namespace {

using namespace Testing;

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// How far a frame may stray from its reference: a pixel differs when a channel is more than
// kPixelTolerance off, and at most kDifferentShare of the pixels may differ.
constexpr int kPixelTolerance = 24;
constexpr double kDifferentShare = 0.002;

std::vector<uint8_t> PngOf(const Frame& frame)
{
    return ImageFiles::MakePng(frame.width, frame.height, [&](int x, int y) {
        const Rgb c = frame.At(x, y);
        return ImageFiles::Rgba{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
    });
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct Difference {
    int64_t pixels = 0; // more than kPixelTolerance off in a channel
    int64_t worst = 0;
    double share = 0;
};

// How `frame` differs from the picture whose pixel (x, y) is `other(x, y)`.
Difference Compare(const Frame& frame, const std::function<Rgb(int x, int y)>& other)
{
    Difference d;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const Rgb c = frame.At(x, y), r = other(x, y);
            const int off = std::max({std::abs(c.r - r.r), std::abs(c.g - r.g), std::abs(c.b - r.b)});
            d.pixels += off > kPixelTolerance;
            d.worst = std::max<int64_t>(d.worst, off);
        }
    }
    d.share = double(d.pixels) / (double(frame.width) * frame.height);
    return d;
}

// Compares the window's last frame with references/<name>.png.
void ExpectLooksAsReference(const GlWindow& gl, const std::string& name)
{
    Frame frame;
    ASSERT_TRUE(gl.ReadFrame(frame));
    const std::string path = std::string(DRAVO_SCREENSHOT_DIR) + "/" + name + ".png";
    if (std::getenv("DRAVO_WRITE_SCREENSHOTS")) {
        WriteFile(path, PngOf(frame));
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no reference " << path;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<Image> reference = DecodeImage(bytes);
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->width, frame.width);
    ASSERT_EQ(reference->height, frame.height);

    const Difference difference = Compare(frame, [&](int x, int y) {
        const uint8_t* r = &reference->rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
        return Rgb{r[0], r[1], r[2]};
    });
    if (difference.share > kDifferentShare)
        WriteFile(name + "-actual.png", PngOf(frame));
    EXPECT_LE(difference.share, kDifferentShare) << name << ": " << difference.pixels << " pixels differ (the worst by "
                                                 << difference.worst << "); the frame drawn is in " << name
                                                 << "-actual.png";
}

class Screenshots : public ::testing::Test {
protected:
    GlWindow gl{kWidth, kHeight};
    AssetManager assets;

    void SetUp() override
    {
        MountGameArchives(assets, CLoadingState::kArchives);
        ::testing::internal::CaptureStdout(); // loader progress
        gl.renderer->LoadRenderables(&assets, CLoadingState::GameRenderables());
        ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(Screenshots, MainMenu)
{
    FakeHandler handler(*gl.renderer, &assets);
    MainMenu menu(&handler, kWidth, kHeight);
    menu.OnMouseMove(300, 200);
    menu.Update(16);
    ASSERT_TRUE(gl.Present([&](Renderer& r) { menu.Render(&r); }));
    ExpectLooksAsReference(gl, "main-menu");
}

// The map from the default camera with a fight on it: champions in each clip at their own
// times, minions, towers, an effect in the air and text over it all; the minimap of the same
// scene in the corner (the first champion as the player's own).
TEST_F(Screenshots, MatchFrame)
{
    UnitMap scene;
    EffectMap effects;
    std::ostringstream err;
    uint64_t id = 1000;
    auto add = [&](uint64_t kind, int team, float x, float z, float facing, const char* clip, float timeMs) {
        const float at[3] = {x, 0, z};
        ASSERT_TRUE(Spawn(scene, id, kind, team, at, err));
        GameObject& unit = *scene.at(id++);
        unit.rotation[1] = facing;
        unit.animation.name = clip;
        unit.animation.time = timeMs;
    };
    const char* clips[] = {"idle", "run", "attack1"};
    for (int k = 0; k < 10; ++k)
        add(2, k % 2, 1250.0f + 120.0f * float(k % 5), -1500.0f - 160.0f * float(k / 5), float(k * 47 % 360), clips[k % 3],
            float(k * 137));
    for (int k = 0; k < 12; ++k)
        add(4, k % 2, 1200.0f + 90.0f * float(k % 6), -1850.0f - 90.0f * float(k / 6), float(k * 90), "run", float(k * 61));
    add(1, 0, 1000, -1300, 0, "", 0);
    add(1, 1, 2000, -1900, 0, "", 0);

    auto system = std::make_unique<ParticleSystem>();
    auto emitter = std::make_unique<ParticleEmitter>();
    emitter->maxParticles = 30;
    emitter->textureName = "Persons/ChessPerson\\particle.png";
    emitter->position[0] = 1500.0f;
    emitter->position[1] = 120.0f;
    emitter->position[2] = -1650.0f;
    for (float& scale : emitter->scale)
        scale = 25.0f;
    for (int p = 0; p < 30; ++p) {
        Particle particle;
        particle.position[0] = float(p % 5) * 12.0f;
        particle.position[1] = float(p / 5) * 12.0f;
        particle.position[2] = float((p * 7) % 5) * 12.0f;
        emitter->particles.push_back(particle);
    }
    system->emitters.push_back(std::move(emitter));
    system->CreateBuffers(gl.renderer->GetGraphicsContext());
    effects[1] = std::move(system);

    LoadMinimapPicture(assets, *gl.renderer, err);
    NavMesh navigation;
    navigation.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
    const Minimap minimap(MapExtentOf(navigation));

    ASSERT_TRUE(gl.Present([&](Renderer& r) {
        DrawScene(r, scene, effects);
        r.FillRect(412, 700, 200, 30, {0.1f, 0.1f, 0.1f});
        r.DrawText(412, 700, 200, 30, "Respawning...");
        minimap.Draw(r, scene, scene.at(1000).get(), kWidth, kHeight);
    }));
    EXPECT_EQ(err.str(), "");
    ExpectLooksAsReference(gl, "match-frame");
}

// The own team's fog over the map and the minimap: a blue champion and minion in the lower left
// of the view see their ground; a red tower stands in the fog, and a red champion fades out at
// the edge of the sight.
TEST_F(Screenshots, MatchInFog)
{
    UnitMap scene;
    std::ostringstream err;
    const auto add = [&](uint64_t id, uint64_t kind, int team, float x, float z) {
        const float at[3] = {x, 0, z};
        ASSERT_TRUE(Spawn(scene, id, kind, team, at, err));
        scene.at(id)->animation.name = "idle";
    };
    add(1, 2, 0, 1400, -1500);
    add(2, 4, 0, 1250, -1350);
    add(3, 1, 1, 2600, -2300);
    add(4, 2, 1, 2450, -1500);
    scene.at(4)->hiding = true;
    scene.at(4)->hideMsLeft = kHideFadeMs / 2;

    NavMesh navigation;
    navigation.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
    FogOfWar fog(BuildNavGrid(navigation));
    fog.Update(scene, 0, 17);
    LoadMinimapPicture(assets, *gl.renderer, err);
    gl.renderer->SetBitmap(kMinimapFogBitmap, MinimapFogImage(fog));
    const Minimap minimap(MapExtentOf(navigation));
    const GroundFog ground = fog.Ground();

    ASSERT_TRUE(gl.Present([&](Renderer& r) {
        r.SetGroundFog(&ground);
        DrawScene(r, scene, {});
        minimap.Draw(r, scene, scene.at(1).get(), kWidth, kHeight, {}, &fog);
    }));
    gl.renderer->SetGroundFog(nullptr);
    EXPECT_EQ(err.str(), "");
    ExpectLooksAsReference(gl, "match-fog");
}

// The four champions side by side from the default camera, the way a player tells them apart:
// each row one clip (idle facing the camera, run from the side, attack1 mid-strike, cast at
// its height), with the archer's arrow and the mage's bolt in flight beside them.
TEST_F(Screenshots, ChampionsInEachClip)
{
    const char* models[] = {"football_person", "archer", "mage", "brute"};
    const struct {
        const char* clip;
        float timeMs;
        float facing;
    } rows[] = {{"idle", 500, 0}, {"run", 200, 90}, {"attack1", 330, 45}, {"cast", 350, 20}};
    ASSERT_TRUE(gl.Present([&](Renderer& r) {
        r.DrawMap("map1");
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                r.DrawModel({models[column], {1250.0f + 280.0f * float(column), 0, -1150.0f - 400.0f * float(row)},
                             {0, rows[row].facing, 0}, rows[row].clip, rows[row].timeMs});
        r.DrawModel({"arrow", {2350, 0, -1500}, {0, 270, 0}, "run", 0});
        r.DrawModel({"bolt", {2350, 0, -1900}, {0, 270, 0}, "run", 0});
    }));
    ExpectLooksAsReference(gl, "champions");
}

// Every kind of effect a fifth of a second after it starts, each over a knight for scale (left to
// right, front row first, in the order of the kinds), with the same seed every run.
TEST_F(Screenshots, EffectsOfEveryKind)
{
    ParticleRandom random(7);
    ParticleSpawnAccumulator() = 0;
    std::vector<std::unique_ptr<ParticleSystem>> systems;
    for (size_t k = 0; k < kEffects.size(); ++k) {
        std::unique_ptr<ParticleSystem> system = LoadParticleSystem(kEffects[k].particleFile, assets);
        for (const auto& emitter : system->emitters)
            if (!gl.renderer->HasTexture(emitter->textureName))
                gl.renderer->AddTexture(emitter->textureName, assets.LoadAsset(emitter->textureName));
        system->position[0] = 1250.0f + 300.0f * float(k % 5);
        system->position[2] = -1250.0f - 450.0f * float(k / 5);
        ASSERT_TRUE(system->CreateBuffers(gl.renderer->GetGraphicsContext()));
        systems.push_back(std::move(system));
    }
    for (int step = 0; step < 12; ++step)
        for (auto& system : systems)
            system->Update(50.0f / 3.0f, random);
    ASSERT_TRUE(gl.Present([&](Renderer& r) {
        r.DrawMap("map1");
        for (const auto& system : systems)
            r.DrawModel({"football_person", {system->position[0], 0, system->position[2]}, {}, "idle", 0});
        for (const auto& system : systems)
            DrawEffect(r, *system);
    }));
    ExpectLooksAsReference(gl, "effects");
}

} // namespace
} // namespace Dravo

namespace Dravo {
namespace {

using namespace Testing;

// Units drawn with their lighter levels where they are small on screen look as drawn with the
// full meshes only: a fight at the default camera (every champion in each clip, minions and
// towers across the view, near and far) at the window sizes players use.
TEST(LevelsOfDetail, FightLooksAsWithFullMeshes)
{
    const char* champions[] = {"football_person", "archer", "mage", "brute"};
    const char* clips[] = {"idle", "run", "attack1", "cast"};
    const auto draw = [&](Renderer& r) {
        r.DrawMap("map1");
        for (int k = 0; k < 16; ++k)
            r.DrawModel({champions[k % 4], {1150.0f + 230.0f * float(k % 8), 0, -1150.0f - 650.0f * float(k / 8)},
                         {0, float(k * 47 % 360), 0}, clips[k / 4], float(k * 137)});
        for (int k = 0; k < 12; ++k)
            r.DrawModel({"minion", {1200.0f + 160.0f * float(k % 6), 0, -1500.0f - 900.0f * float(k / 6)},
                         {0, float(k * 90), 0}, "run", float(k * 61)});
        r.DrawModel({"tower", {1000, 0, -1300}, {}, "idle", 0});
        r.DrawModel({"tower", {2900, 0, -2500}, {}, "idle", 0});
    };
    for (const auto [width, height] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        GlWindow gl{width, height};
        AssetManager assets;
        MountGameArchives(assets, CLoadingState::kArchives);
        ::testing::internal::CaptureStdout(); // loader progress
        gl.renderer->LoadRenderables(&assets, CLoadingState::GameRenderables());
        ::testing::internal::GetCapturedStdout();

        Frame full, lighter;
        gl.renderer->SetLevelErrorPixels(0);
        ASSERT_TRUE(gl.Present(draw));
        ASSERT_TRUE(gl.ReadFrame(full));
        const auto compareWith = [&](float pixels) {
            gl.renderer->SetLevelErrorPixels(pixels);
            EXPECT_TRUE(gl.Present(draw));
            EXPECT_TRUE(gl.ReadFrame(lighter));
            return Compare(lighter, [&](int x, int y) { return full.At(x, y); });
        };
        const Difference atDefault = compareWith(kLevelErrorPixels);
        EXPECT_LE(atDefault.share, kDifferentShare) << atDefault.pixels << " pixels differ (the worst by "
                                                    << atDefault.worst << ")";
        // Else the lighter levels were never drawn and this compared the full meshes with themselves.
        EXPECT_GT(atDefault.worst, 0);
    }
}

} // namespace
} // namespace Dravo
