// The renderables read from their assets and decoded, without a graphics device: files,
// glTF models and every image. Built on any thread (the client starts it before its window
// exists, so that reading and decoding overlap the window's creation); the renderer then
// only creates the device objects from it.
#pragma once
#include "gltf/GltfModel.h"
#include "render/RenderDevice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Dravo {

struct PreparedRenderables {
    struct ShaderSources {
        std::vector<uint8_t> vertex;
        std::vector<uint8_t> pixel;
    };
    ShaderSources particleShaders;
    ShaderSources modelShaders;
    // The model vertex shader's lighter builds; empty when the archive has none.
    std::vector<uint8_t> rigidModelVertex;
    std::vector<uint8_t> unskinnedModelVertex;

    struct Bitmap {
        std::string name;
        std::optional<Image> image; // nothing: not decodable, stored as an empty entry
        std::string readError;      // not empty: the asset could not be read; logged, left out
    };
    std::vector<Bitmap> bitmaps;

    struct Texture {
        std::string key;
        std::optional<Image> image;
    };
    std::vector<Texture> textures;

    struct Model {
        std::string name;
        std::unique_ptr<GltfModel> model;
        // The decoded material images, by the address of their encoded bytes in the model.
        std::map<const uint8_t*, std::optional<Image>> images;
    };
    std::vector<Model> models;
};

} // namespace Dravo
