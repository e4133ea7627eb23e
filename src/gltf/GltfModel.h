// The loaded form of a glTF binary model: plain records the renderer turns into GPU resources.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Dravo {

// One vertex, also the GPU vertex layout (52 bytes, no padding).
struct GltfVertex {
    std::array<float, 3> position{};  // offset 0, POSITION
    std::array<float, 3> normal{};    // offset 12, NORMAL
    std::array<float, 2> texcoord{};  // offset 24, TEXCOORD_0
    std::array<std::uint8_t, 4> joints{}; // offset 32, JOINTS_0 (four unsigned bytes)
    std::array<float, 4> weights{};   // offset 36, WEIGHTS_0
};
static_assert(sizeof(GltfVertex) == 52, "GltfVertex is the 52-byte GPU vertex layout");

// A lighter mesh a node may draw in place of its own when the model is small on screen.
struct GltfLevel {
    std::int32_t mesh = 0; // index into the model's meshes (checked at load)
    float error = 0.0f;    // how far its surface strays from the node's own mesh (model units, >= 0)
};

struct GltfNode {
    std::int32_t index = 0;          // position in the document's "nodes"
    std::int32_t mesh = 0;           // 0 when the node has no "mesh"
    std::int32_t skin = 0;           // 0 when the node has no "skin" or no "mesh"
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f}; // quaternion x, y, z, w
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::array<float, 3> translation{0.0f, 0.0f, 0.0f};
    std::string name;
    std::vector<std::int32_t> children;
    std::vector<GltfLevel> levels; // node "extras": {"levels": [...]}, finest first; only with a mesh
};

// The vertices of the mesh's last primitive, the indices of the last primitive that has any.
struct GltfMesh {
    std::vector<GltfVertex> vertices;
    std::vector<std::uint32_t> indices; // triangle list as stored
    std::int32_t material = -1;         // -1 when no primitive names one
};

struct GltfSkin {
    std::vector<std::array<float, 16>> inverseBindMatrices; // column-major as stored; may be empty
    std::vector<std::int32_t> joints;                       // node indices in document order
};

struct GltfMaterial {
    std::vector<std::uint8_t> image; // encoded base colour image (e.g. PNG); empty when none
};

enum class GltfChannelKind : std::int32_t { None = 0, Rotation = 1, Translation = 2, Scale = 3 };

// Only the part named by the channel's kind carries data; the others hold the fillers below.
struct GltfKeyframe {
    float time = 0.0f; // seconds
    std::array<float, 3> translation{0.0f, 0.0f, 0.0f};
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 0.0f}; // x, y, z, w
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
};

struct GltfChannel {
    std::int32_t node = 0;
    std::vector<GltfKeyframe> keyframes;
    GltfChannelKind kind = GltfChannelKind::None; // None: another target path, or no key times
};

struct GltfAnimation {
    std::string name;
    std::vector<GltfChannel> channels; // document order
};

struct GltfModel {
    std::map<std::int32_t, GltfNode> nodes;
    std::map<std::int32_t, GltfMesh> meshes;
    std::map<std::int32_t, GltfSkin> skins;
    std::map<std::int32_t, GltfMaterial> materials;
    std::map<std::string, GltfAnimation> animations; // the first animation of a name wins
};

} // namespace Dravo
