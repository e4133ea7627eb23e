// Every model of the built game archives loads with the client's own loader.
#include "assets/AssetManager.h"
#include "gltf/GltfLoader.h"
#include "support/GameArchives.h"

#include <gtest/gtest.h>

namespace {

TEST(GeneratedModels, EveryGameModelLoads)
{
    struct Model {
        const char* archive;
        const char* path;
        bool skinned;
    };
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
            testing::internal::GetCapturedStdout();
            ADD_FAILURE() << e.what();
            continue;
        }
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(model->meshes.empty());
        for (const auto& [index, mesh] : model->meshes) {
            EXPECT_FALSE(mesh.vertices.empty()) << "mesh " << index;
            for (std::uint32_t i : mesh.indices) {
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

} // namespace
