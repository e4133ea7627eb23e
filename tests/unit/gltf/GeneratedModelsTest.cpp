// Every model of the built game archives loads with the client's own loader.
#include "assets/AssetManager.h"
#include "gltf/GltfLoader.h"
#include "support/GameArchives.h"

#include <gtest/gtest.h>

namespace {

// Loads real game models from their archives and checks what drawing them relies on: meshes with
// vertices, indices within range, and for skinned models a skin and the clips idle, run and
// attack1. The second test follows the list of lighter meshes on a unit's first node and compares
// each with the one before it. Every model gets its own AssetManager holding one archive, and
// stdout is captured around each load because the loader prints.
TEST(GeneratedModels, EveryGameModelLoads)
{
    struct Model {
        const char* archive;
        const char* path;
        bool skinned;
    };
    // The archive is listed apart from the path because the two need not match: the archer, mage
    // and brute models are in ChessPerson.pak.
    const Model models[] = {
        {"Maps/Map1.pak", "Maps/map1\\map1.glb", false},
        {"Persons/ChessPerson.pak", "Persons/ChessPerson\\chess_person.glb", true},
        {"Buildings/Tower.pak", "Buildings/Tower\\tower.glb", false},
        {"Persons/ChessPerson.pak", "Persons/ChessPerson\\missile.glb", false},
        {"Persons/Minion.pak", "Persons/Minion\\minion.glb", true},
        {"Persons/ChessPerson.pak", "Persons/Archer\\archer.glb", true},
        {"Persons/ChessPerson.pak", "Persons/Archer\\arrow.glb", false},
        {"Persons/ChessPerson.pak", "Persons/Mage\\mage.glb", true},
        {"Persons/ChessPerson.pak", "Persons/Mage\\bolt.glb", false},
        {"Persons/ChessPerson.pak", "Persons/Brute\\brute.glb", true},
    };
    for (const Model& m : models) {
        SCOPED_TRACE(m.path);
        Dravo::AssetManager assets;
        Dravo::Testing::MountGameArchives(assets, {m.archive});
        testing::internal::CaptureStdout(); // the loader's progress lines
        std::unique_ptr<Dravo::GltfModel> model;
        try {
            model = Dravo::LoadGltfModel(m.path, assets);
        } catch (const std::exception& e) {
            // The capture has to end on this path too, since gtest allows one stdout capture at a
            // time and the next model starts another.
            testing::internal::GetCapturedStdout();
            ADD_FAILURE() << e.what();
            continue;
        }
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(model->meshes.empty());
        for (const auto& [index, mesh] : model->meshes) {
            EXPECT_FALSE(mesh.vertices.empty()) << "mesh " << index;
            for (std::uint32_t i : mesh.indices) {
                // Indices count from 0, so with 3 vertices the highest allowed is 2. The assert
                // stops at the first bad index instead of reporting each one.
                ASSERT_LT(i, mesh.vertices.size()) << "mesh " << index;
            }
        }
        if (m.skinned) {
            EXPECT_FALSE(model->skins.empty());
            for (const char* clip : {"idle", "run", "attack1"}) {
                EXPECT_TRUE(model->animations.count(clip)) << clip;
            }
        }
    }
}

// The units' lighter levels: each lighter than the one before, drawn by the same skinned node
// with the same texture, on joints of the same skin (so every clip poses them as the full mesh),
// with errors that grow along the list.
TEST(GeneratedModels, UnitsHaveLighterLevels)
{
    const std::pair<const char*, const char*> units[] = {
        {"Persons/ChessPerson.pak", "Persons/ChessPerson\\chess_person.glb"},
        {"Persons/ChessPerson.pak", "Persons/Archer\\archer.glb"},
        {"Persons/ChessPerson.pak", "Persons/Mage\\mage.glb"},
        {"Persons/ChessPerson.pak", "Persons/Brute\\brute.glb"},
        {"Persons/Minion.pak", "Persons/Minion\\minion.glb"},
        {"Buildings/Tower.pak", "Buildings/Tower\\tower.glb"},
    };
    for (const auto& [archive, path] : units) {
        SCOPED_TRACE(path);
        Dravo::AssetManager assets;
        Dravo::Testing::MountGameArchives(assets, {archive});
        testing::internal::CaptureStdout();
        const auto model = Dravo::LoadGltfModel(path, assets);
        testing::internal::GetCapturedStdout();
        const Dravo::GltfNode& node = model->nodes.at(0);
        ASSERT_GE(node.levels.size(), 1u);
        const Dravo::GltfMesh& full = model->meshes.at(node.mesh);
        // at() throws when the node names no existing skin, so the tower needs one here as well,
        // although the first test does not ask it for a skin.
        const std::size_t joints = model->skins.at(node.skin).joints.size();
        // Each level is measured against the one before it, not against the full mesh, so a list
        // that shrinks and then grows again fails.
        const Dravo::GltfMesh* previous = &full;
        float previousError = 0.0f;
        for (const Dravo::GltfLevel& level : node.levels) {
            const Dravo::GltfMesh& mesh = model->meshes.at(level.mesh);
            EXPECT_LT(mesh.vertices.size(), previous->vertices.size()) << "mesh " << level.mesh;
            EXPECT_LT(mesh.indices.size(), previous->indices.size()) << "mesh " << level.mesh;
            EXPECT_EQ(mesh.material, full.material);
            // Equal errors are allowed, and starting from 0 also rules out a negative first one.
            EXPECT_GE(level.error, previousError);
            for (const Dravo::GltfVertex& v : mesh.vertices)
                ASSERT_LT(v.joints[0], joints);
            // A lighter mesh may be reached only through a levels list; as a node's own mesh it
            // would be drawn in addition to the full one.
            for (const auto& [index, other] : model->nodes)
                EXPECT_NE(other.mesh, level.mesh) << "node " << index << " draws a level as its own mesh";
            previous = &mesh;
            previousError = level.error;
        }
    }
}

} // namespace
