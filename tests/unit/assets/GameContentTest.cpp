// The built game folder: the eight archives and Sounds.pak hold every asset the client asks for, the
// packed bytes are exactly what the generator makes (run after run), and the particle
// files and the navigation mesh are consistent with the rest of the content.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <span>

#include "Content.h"
#include "Models.h"
#include "assets/AssetManager.h"
#include "audio/WaveFile.h"
#include "game/ClientContent.h"
#include "support/GameArchives.h"

using namespace Dravo;

namespace {

// The archives in the order the loading screen mounts them, the optional sounds last.
const char* const kArchives[] = {
    "Persons/_Generic.pak",       "Persons/ChessPerson.pak", "Buildings/Tower.pak", "Persons/Minion.pak",
    "UI/Buttons/MenuButton.pak", "UI/MoveTo.pak",           "Maps/Map1.pak",       "Shaders.pak",
    Sounds::kArchive,
};

// Every sound the client plays, and the longest it may last (seconds).
const struct {
    const char* path;
    double longest;
} kSounds[] = {
    {Sounds::kSwordSwing, 0.5},    {Sounds::kHit, 0.5},   {Sounds::kCast, 0.5},      {Sounds::kBlast, 0.8},
    {Sounds::kMissileLaunch, 0.5}, {Sounds::kDeath, 0.8}, {Sounds::kTowerShot, 0.5}, {Sounds::kClick, 0.1},
    {Sounds::kMatchStart, 2.0},    {Sounds::kVictory, 2.0}, {Sounds::kDefeat, 2.0},
    {Sounds::kLevelUp, 1.0},       {Sounds::kHeal, 0.8},  {Sounds::kShield, 0.8},    {Sounds::kStun, 0.8},
    {Sounds::kSlow, 0.8},          {Sounds::kBuff, 0.8},  {Sounds::kBolt, 0.5},      {Sounds::kQuake, 0.8},
    {Sounds::kBow, 0.5},           {Sounds::kStaff, 0.5}, {Sounds::kHammer, 0.5},    {Sounds::kCoins, 0.5},
};

// Files the client reads on their own, outside the content tables.
const char* const kOtherClientPaths[] = {
    "Shaders\\GLBVertexShader.cso",
    "Shaders\\GLBVertexShaderRigid.cso",
    "Shaders\\GLBVertexShaderStatic.cso",
    "Shaders\\GLBPixelShader.cso",
    "Shaders\\particle_vs.cso",
    "Shaders\\texture_ps.cso",
    "Maps/map1\\map1.nvm",
    "Maps/map1\\minimap.png",
};

// Every asset path the client reads by name: the loading screen's lists, the champions' looks,
// the particle file of every effect, and the files read on their own.
std::vector<std::string> ClientPaths()
{
    std::vector<std::string> paths;
    for (const ContentAsset& bitmap : kBitmaps)
        paths.push_back(bitmap.path);
    for (const char* texture : kTextures)
        paths.push_back(texture);
    for (const ContentAsset& model : kModels)
        paths.push_back(model.path);
    for (const ChampionLook& champion : kChampionLooks) {
        paths.push_back(champion.look.modelFile);
        paths.push_back(champion.portraitFile);
        if (champion.missile.path)
            paths.push_back(champion.missile.path);
    }
    for (const EffectInfo& effect : kEffects)
        paths.push_back(effect.particleFile);
    for (const char* path : kOtherClientPaths)
        paths.push_back(path);
    return paths;
}


class GameContent : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        assets = new AssetManager();
        Testing::MountGameArchives(*assets, kArchives);
    }
    static void TearDownTestSuite()
    {
        delete assets;
        assets = nullptr;
    }
    static AssetManager* assets;
};
AssetManager* GameContent::assets = nullptr;

std::vector<std::string> Lines(const AssetManager& assets, const std::string& path)
{
    const std::list<std::string> lines = assets.LoadAssetLines(path);
    return {lines.begin(), lines.end()};
}

} // namespace

TEST_F(GameContent, ArchivesHoldEveryPathTheClientAsksFor)
{
    EXPECT_EQ(assets->ArchiveCount(), 9u);
    for (const std::string& path : ClientPaths())
        EXPECT_FALSE(assets->LoadAsset(path).empty()) << path;
}

TEST_F(GameContent, PackedAssetsAreTheGeneratorsDeterministicOutput)
{
    const std::vector<ContentGen::Asset> first = ContentGen::BuildAllAssets();
    const std::vector<ContentGen::Asset> second = ContentGen::BuildAllAssets();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].path, second[i].path);
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].path << " differs between runs";
        EXPECT_TRUE(assets->LoadAsset(first[i].path) == first[i].bytes) << first[i].path << " is not packed as generated";
    }
}

// Mono 16-bit PCM that the client's reader takes, short, neither silent nor clipped.
TEST_F(GameContent, SoundsAreShortMonoPcmAtAHealthyLevel)
{
    for (const auto& sound : kSounds) {
        SCOPED_TRACE(sound.path);
        const std::vector<uint8_t> bytes = assets->LoadAsset(sound.path);
        const std::optional<WaveSound> wave = ParseWaveFile(std::as_bytes(std::span<const uint8_t>(bytes)));
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->format.formatTag, 1);
        EXPECT_EQ(wave->format.channels, 1);
        EXPECT_EQ(wave->format.bitsPerSample, 16);
        ASSERT_GT(wave->format.samplesPerSec, 0u);
        const size_t count = wave->samples.size() / 2;
        const double seconds = double(count) / wave->format.samplesPerSec;
        EXPECT_GT(seconds, 0.02);
        EXPECT_LE(seconds, sound.longest);
        int peak = 0;
        for (size_t i = 0; i < count; ++i) {
            const auto lo = std::to_integer<uint8_t>(wave->samples[2 * i]);
            const auto hi = std::to_integer<uint8_t>(wave->samples[2 * i + 1]);
            peak = std::max(peak, std::abs(int(int16_t(uint16_t(lo | hi << 8)))));
        }
        EXPECT_GT(peak, 32767 / 2);
        EXPECT_LT(peak, 32767);
    }
}

TEST_F(GameContent, ImagesHaveTheirFormatsSignature)
{
    for (const std::string& name : ClientPaths()) {
        const std::vector<uint8_t> bytes = assets->LoadAsset(name);
        if (name.ends_with(".png")) {
            EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG") << name;
        }
        if (name.ends_with(".bmp")) {
            ASSERT_GE(bytes.size(), 54u) << name;
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "BM") << name;
            const uint32_t fileSize = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | uint32_t(bytes[5]) << 24;
            EXPECT_EQ(fileSize, bytes.size()) << name;
        }
    }
}

// The portraits and the item icons are pictures of their own: no two of one kind are nearly the
// same (a path given another's picture), and all of one kind have one size (the HUD lays them
// out in a grid).
TEST_F(GameContent, PortraitsAndItemIconsAreDistinctPicturesOfOneSizeEach)
{
    const auto pixels = [](const std::vector<uint8_t>& bmp) {
        return std::vector<uint8_t>(bmp.begin() + 54, bmp.end());
    };
    std::vector<std::string> portraits, icons;
    for (const ChampionLook& champion : kChampionLooks)
        portraits.push_back(champion.portraitFile);
    for (const ContentAsset& bitmap : kBitmaps)
        if (std::string(bitmap.name).starts_with("Item"))
            icons.push_back(bitmap.path);
    ASSERT_EQ(icons.size(), kItems.size());
    for (const std::vector<std::string>* kind : {&portraits, &icons}) {
        std::vector<std::vector<uint8_t>> files;
        for (const std::string& path : *kind) {
            files.push_back(assets->LoadAsset(path));
            ASSERT_GE(files.back().size(), 54u) << path;
            EXPECT_TRUE(std::equal(files.back().begin() + 18, files.back().begin() + 26, files.front().begin() + 18))
                << path << " differs in size from " << kind->front();
        }
        for (size_t a = 0; a < files.size(); ++a)
            for (size_t b = a + 1; b < files.size(); ++b) {
                const std::vector<uint8_t> first = pixels(files[a]), second = pixels(files[b]);
                ASSERT_EQ(first.size(), second.size());
                size_t differing = 0; // pixels with a channel more than 24 apart
                for (size_t i = 0; i + 2 < first.size(); i += 3)
                    differing += std::abs(int(first[i]) - int(second[i])) > 24 || std::abs(int(first[i + 1]) - int(second[i + 1])) > 24 ||
                                 std::abs(int(first[i + 2]) - int(second[i + 2])) > 24;
                EXPECT_GT(differing, first.size() / 3 / 20) << (*kind)[a] << " and " << (*kind)[b] << " look alike";
            }
    }
}

TEST_F(GameContent, ParticleSystemsNameEmittersWithTheirRequiredSettings)
{
    for (const EffectInfo& effect : kEffects) {
        const char* system = effect.particleFile;
        const std::vector<std::string> emitters = Lines(*assets, system);
        ASSERT_FALSE(emitters.empty()) << system;
        int particles = 0;
        for (const std::string& emitter : emitters) {
            std::map<std::string, std::string> settings;
            for (const std::string& line : Lines(*assets, emitter)) {
                const size_t split = line.find('=');
                ASSERT_NE(split, std::string::npos) << emitter << ": " << line;
                settings[line.substr(0, split)] = line.substr(split + 1);
            }
            EXPECT_GT(std::stoi(settings.at("particle_count")), 0) << emitter;
            EXPECT_GT(std::stoi(settings.at("emitter_lifetime")), 0) << emitter;
            EXPECT_FALSE(assets->LoadAsset(settings.at("texture_file")).empty()) << emitter;
            // The renderer draws an emitter only when the loading screen loaded its texture.
            EXPECT_NE(std::find_if(kTextures.begin(), kTextures.end(),
                                   [&](const char* t) { return settings.at("texture_file") == t; }),
                      kTextures.end())
                << emitter << " uses " << settings.at("texture_file") << ", which kTextures does not list";
            for (const auto& [key, value] : settings)
                if (key != "texture_file" && key != "particle_count" && key != "emitter_lifetime") {
                    EXPECT_NO_THROW(std::stof(value)) << emitter << ": " << key;
                }
            particles += std::stoi(settings.at("particle_count"));
        }
        // Effects stack up in a fight: each stays light.
        EXPECT_LE(particles, 32) << system;
    }
}

// The navigation mesh is the map's walkable ground: whole cells of the layout, two
// triangles each, over [0, 6000] × [-6000, 0]; lanes and bases are on it, rocks and trees
// are holes in it, and every part of it can be reached from both bases.
TEST_F(GameContent, NavigationMeshCoversTheWalkableGroundOfTheLayout)
{
    using ContentGen::kNavCell;
    using ContentGen::kNavCells;
    std::vector<std::array<float, 3>> vertices;
    std::vector<double> cellArea(kNavCells * kNavCells, 0);
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const std::string& line : Lines(*assets, "Maps/map1\\map1.nvm")) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "v") {
            std::array<float, 3> v{};
            fields >> v[0] >> v[1] >> v[2];
            ASSERT_EQ(v[1], 0.0f) << line;
            minX = std::min(minX, v[0]), maxX = std::max(maxX, v[0]);
            minZ = std::min(minZ, v[2]), maxZ = std::max(maxZ, v[2]);
            vertices.push_back(v);
        } else if (kind == "f") {
            size_t a, b, c;
            fields >> a >> b >> c;
            ASSERT_TRUE(a < vertices.size() && b < vertices.size() && c < vertices.size()) << line;
            const auto& p = vertices[a];
            const auto& q = vertices[b];
            const auto& r = vertices[c];
            // Counter-clockwise seen from above (the ground's up side), inside one cell.
            const double cross = (q[2] - p[2]) * (r[0] - p[0]) - (q[0] - p[0]) * (r[2] - p[2]);
            EXPECT_GT(cross, 0) << line;
            const float cx = (p[0] + q[0] + r[0]) / 3, cz = (p[2] + q[2] + r[2]) / 3;
            const int column = int(cx / kNavCell), row = int(-cz / kNavCell);
            ASSERT_TRUE(column >= 0 && row >= 0 && column < kNavCells && row < kNavCells) << line;
            for (const auto* corner : {&p, &q, &r}) {
                EXPECT_LE(std::fabs((*corner)[0] - (float(column) + 0.5f) * kNavCell), kNavCell / 2) << line;
                EXPECT_LE(std::fabs((*corner)[2] + (float(row) + 0.5f) * kNavCell), kNavCell / 2) << line;
            }
            cellArea[size_t(row) * kNavCells + size_t(column)] += std::fabs(cross) / 2;
        }
    }
    EXPECT_EQ(minX, 0.0f);
    EXPECT_EQ(maxX, 6000.0f);
    EXPECT_EQ(minZ, -6000.0f);
    EXPECT_EQ(maxZ, 0.0f);

    // Each cell is either left out or covered exactly once (no gaps, no overlaps), and
    // matches the layout.
    const ContentGen::MapLayout& layout = ContentGen::Layout();
    size_t holes = 0;
    for (size_t cell = 0; cell < cellArea.size(); ++cell) {
        EXPECT_TRUE(cellArea[cell] == 0 || cellArea[cell] == double(kNavCell) * kNavCell) << "cell " << cell;
        EXPECT_EQ(cellArea[cell] > 0, bool(layout.walkable[cell])) << "cell " << cell;
        holes += cellArea[cell] == 0;
    }
    auto onMesh = [&](ContentGen::Vec3 p) {
        const int column = int(p.x / kNavCell), row = int(-p.z / kNavCell);
        return column >= 0 && row >= 0 && column < kNavCells && row < kNavCells &&
               cellArea[size_t(row) * kNavCells + size_t(column)] > 0;
    };
    EXPECT_GT(holes, 20u); // the jungle has rocks and trees
    for (const ContentGen::Obstacle& obstacle : layout.obstacles)
        EXPECT_FALSE(onMesh(obstacle.centre)) << obstacle.centre.x << ", " << obstacle.centre.z;

    // Lanes (across their whole width) and bases are walkable.
    for (const ContentGen::Segment& lane : layout.lanes) {
        const ContentGen::Vec3 along = lane.b - lane.a;
        const float length = std::sqrt(along.x * along.x + along.z * along.z);
        const ContentGen::Vec3 across{-along.z / length, 0, along.x / length};
        for (float t = 0; t <= length; t += 25)
            for (float w : {-ContentGen::kLaneHalfWidth, 0.0f, ContentGen::kLaneHalfWidth})
                EXPECT_TRUE(onMesh(lane.a + along * (t / length) + across * w)) << t << " along a lane, " << w << " across";
    }
    for (const ContentGen::Vec3 base : {ContentGen::kBaseA, ContentGen::kBaseB})
        for (float angle = 0; angle < 6.3f; angle += 0.1f)
            for (float r = 0; r < ContentGen::kBaseRadius; r += 50)
                EXPECT_TRUE(onMesh(base + ContentGen::Vec3{std::cos(angle) * r, 0, std::sin(angle) * r}));

    // One connected region: every walkable cell is reached from base A through cells that
    // share an edge.
    std::vector<int> queue{int(-ContentGen::kBaseA.z / kNavCell) * kNavCells + int(ContentGen::kBaseA.x / kNavCell)};
    std::vector<bool> reached(cellArea.size(), false);
    reached[size_t(queue[0])] = true;
    for (size_t next = 0; next < queue.size(); ++next) {
        const int row = queue[next] / kNavCells, column = queue[next] % kNavCells;
        for (const auto& [r, c] : {std::pair{row - 1, column}, {row + 1, column}, {row, column - 1}, {row, column + 1}}) {
            const size_t cell = size_t(r) * kNavCells + size_t(c);
            if (r >= 0 && c >= 0 && r < kNavCells && c < kNavCells && cellArea[cell] > 0 && !reached[cell]) {
                reached[cell] = true;
                queue.push_back(int(cell));
            }
        }
    }
    EXPECT_EQ(queue.size(), cellArea.size() - holes);
    EXPECT_TRUE(onMesh(ContentGen::kBaseB));
}
