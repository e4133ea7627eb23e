// fuzz_gltf: a glTF binary model as the client loads one (LoadGltfModel), then what the renderer
// makes of it: the GPU records with their textures decoded, and the model drawn in each of its
// clips at a few times, which poses its skins.
#include "FuzzInput.h"
#include "FuzzScene.h"
#include "gltf/GltfLoader.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string_view>
#include <variant>

using namespace Dravo;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::SilenceOutput(); // a line per load
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<GltfModel> model;
    try {
        model = LoadGltfModel("fuzz.glb", std::span(data, size));
    } catch (const std::runtime_error&) { // container and ranges; JSON syntax
        return 0;
    } catch (const std::bad_variant_access&) { // a missing or mistyped key
        return 0;
    } catch (const std::out_of_range&) { // an index outside the document's arrays; JSON numbers
        return 0;
    } catch (const std::invalid_argument&) { // JSON numbers
        return 0;
    }

    // A model the renderer cannot draw is rejected with a line; the rest is drawn as the map
    // and as a unit in every clip.
    const std::unique_ptr<Renderer> renderer = Fuzz::MakeRecordingRenderer();
    if (!renderer->AddModel("map1", *model))
        return 0;
    renderer->BeginFrame();
    try {
        renderer->DrawMap("map1");
        ModelInstance unit{"map1", {100.0f, 0.0f, -100.0f}, {0.0f, 90.0f, 0.0f}, "", 0.0f};
        renderer->DrawModel(unit);
        for (const auto& [name, clip] : model->animations) {
            unit.animation = name;
            for (float timeMs : {0.0f, 250.0f, 1e9f}) {
                unit.animationTime = timeMs;
                renderer->DrawModel(unit);
            }
        }
    } catch (const std::out_of_range& e) {
        // A node naming a mesh, or a mesh a material, that the model lacks leaves the draw with
        // this error, for the program's top level to report; any other is a fault.
        if (std::string_view(e.what()) != "invalid map<K, T> key")
            std::abort();
    }
    renderer->EndFrame();
    return 0;
}
