// The generated models as the client's loader sees them: sizes, skins the palette can
// hold, and clips that pose every joint (the renderer ignores node transforms, so a
// joint without a translation key would collapse to the origin).
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "assets/AssetManager.h"
#include "gltf/GltfLoader.h"

using namespace Dravo;

namespace {

using Matrix = std::array<float, 16>; // row-major, row-vector convention

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    return out;
}

// Rotation by the quaternion, then translation, for row vectors (a zero quaternion is
// the identity here as in the renderer's formula).
Matrix Affine(const std::array<float, 4>& q, const std::array<float, 3>& t)
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
            2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
            2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
            t[0],                    t[1],                    t[2],                    1};
}

struct Loaded {
    std::unique_ptr<GltfModel> model;
    float minY = 1e9f, maxY = -1e9f;
};

Loaded Load(const char* archive, const char* path)
{
    AssetManager assets;
    testing::internal::CaptureStdout();
    assets.MountArchive(std::string(DRAVO_GAME_DIR) + "/" + archive);
    Loaded loaded{LoadGltfModel(path, assets)};
    testing::internal::GetCapturedStdout();
    for (const auto& [index, mesh] : loaded.model->meshes) {
        for (const GltfVertex& v : mesh.vertices) {
            loaded.minY = std::min(loaded.minY, v.position[1]);
            loaded.maxY = std::max(loaded.maxY, v.position[1]);
        }
    }
    return loaded;
}

} // namespace

TEST(GameModels, UnitsHaveTheirSizesSkinsAndClips)
{
    struct Case {
        const char* archive;
        const char* path;
        float minTop, maxTop; // top of the model in world units
    };
    const Case cases[] = {
        {"Persons/ChessPerson.pak", "Persons/ChessPerson\\chess_person.glb", 330, 380},
        {"Persons/Minion.pak", "Persons/Minion\\minion.glb", 135, 170},
        {"Buildings/Tower.pak", "Buildings/Tower\\tower.glb", 570, 630},
        {"Persons/ChessPerson.pak", "Persons/ChessPerson\\missile.glb", 150, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Loaded loaded = Load(c.archive, c.path);
        const GltfModel& model = *loaded.model;
        EXPECT_GE(loaded.maxY, c.minTop);
        EXPECT_LE(loaded.maxY, c.maxTop);
        EXPECT_GE(loaded.minY, 0.0f);

        ASSERT_EQ(model.skins.size(), 1u);
        const GltfSkin& skin = model.skins.at(0);
        ASSERT_LE(skin.joints.size(), 256u);
        ASSERT_EQ(skin.inverseBindMatrices.size(), skin.joints.size());
        const GltfMesh& mesh = model.meshes.at(0);
        ASSERT_FALSE(model.materials.at(mesh.material).image.empty());
        for (const GltfVertex& v : mesh.vertices) {
            ASSERT_LT(v.joints[0], skin.joints.size());
            ASSERT_FLOAT_EQ(v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3], 1.0f);
        }

        for (const char* clipName : {"idle", "run", "attack1"}) {
            SCOPED_TRACE(clipName);
            ASSERT_TRUE(model.animations.count(clipName));
            const GltfAnimation& clip = model.animations.at(clipName);
            // Pose at time 0: the first key of every channel, rotation and translation.
            std::map<int32_t, std::pair<std::array<float, 4>, std::array<float, 3>>> pose;
            for (const GltfChannel& channel : clip.channels) {
                ASSERT_FALSE(channel.keyframes.empty());
                auto& entry = pose[channel.node];
                if (channel.kind == GltfChannelKind::Rotation)
                    entry.first = channel.keyframes[0].rotation;
                if (channel.kind == GltfChannelKind::Translation)
                    entry.second = channel.keyframes[0].translation;
            }
            // Every joint is keyed in both ways; the start pose keeps the joints where the
            // file puts them, so a clip starts near the bind pose.
            std::vector<Matrix> global(skin.joints.size());
            for (size_t j = 0; j < skin.joints.size(); ++j) {
                const int32_t node = skin.joints[j];
                int rotationKeys = 0, translationKeys = 0;
                for (const GltfChannel& channel : clip.channels) {
                    rotationKeys += channel.node == node && channel.kind == GltfChannelKind::Rotation;
                    translationKeys += channel.node == node && channel.kind == GltfChannelKind::Translation;
                }
                EXPECT_EQ(rotationKeys, 1) << "joint " << j;
                EXPECT_EQ(translationKeys, 1) << "joint " << j;
                // Joints are listed parents first in the generated rigs.
                int parent = -1;
                for (size_t p = 0; p < j; ++p)
                    for (int32_t child : model.nodes.at(skin.joints[p]).children)
                        if (child == node)
                            parent = int(p);
                const Matrix local = Affine(pose[node].first, pose[node].second);
                global[j] = parent < 0 ? local : Multiply(local, global[parent]);
            }
            // Skin every vertex as the renderer does: v × (inverse bind × global).
            float worst = 0;
            for (const GltfVertex& v : mesh.vertices) {
                const Matrix skinning = Multiply(skin.inverseBindMatrices[v.joints[0]], global[v.joints[0]]);
                for (int axis = 0; axis < 3; ++axis) {
                    const float moved = v.position[0] * skinning[axis] + v.position[1] * skinning[4 + axis] +
                                        v.position[2] * skinning[8 + axis] + skinning[12 + axis];
                    worst = std::max(worst, std::fabs(moved - v.position[axis]));
                }
            }
            EXPECT_LT(worst, 0.1f * loaded.maxY);
        }
    }
}

TEST(GameModels, MapIsTheGroundSquare)
{
    const Loaded loaded = Load("Maps/Map1.pak", "Maps/map1\\map1.glb");
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const auto& [index, mesh] : loaded.model->meshes) {
        for (const GltfVertex& v : mesh.vertices) {
            minX = std::min(minX, v.position[0]), maxX = std::max(maxX, v.position[0]);
            minZ = std::min(minZ, v.position[2]), maxZ = std::max(maxZ, v.position[2]);
        }
    }
    EXPECT_EQ(loaded.minY, 0.0f);
    EXPECT_EQ(loaded.maxY, 0.0f);
    EXPECT_EQ(minX, 0.0f);
    EXPECT_EQ(maxX, 6000.0f);
    EXPECT_EQ(minZ, -6000.0f);
    EXPECT_EQ(maxZ, 0.0f);
    EXPECT_FALSE(loaded.model->materials.at(0).image.empty());
}
