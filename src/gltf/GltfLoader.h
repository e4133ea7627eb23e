// Reads glTF binary models: one JSON chunk, one binary chunk, embedded images, triangle lists.
#pragma once

#include "gltf/GltfModel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Dravo {

class AssetManager;

// A load decodes at most this many bytes of accessor data, vertices, images and key frames,
// so a small file cannot make the loader exhaust memory by naming the same data many times.
inline constexpr std::size_t kGltfMaxDecodedBytes = std::size_t{512} << 20;

// Loads the model at `path` through the asset manager. Prints "Loading model <path>, size: <n>"
// and "good so far!" to standard output. Container and range errors throw std::runtime_error
// "Failed to load model <path>: <reason>"; missing or mistyped keys std::bad_variant_access;
// indices outside the document's arrays std::out_of_range; a missing asset the asset manager's error.
std::unique_ptr<GltfModel> LoadGltfModel(std::string path, const AssetManager& assets);

// The same from bytes already in memory; `path` only names the model in messages.
std::unique_ptr<GltfModel> LoadGltfModel(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace Dravo
