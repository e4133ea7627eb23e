// The GPU form of a glTF model and its skeletal animation: records built at load time,
// clip sampling, the joint hierarchy and the skinning palette. Limits: 256 joints a skin.
#pragma once
#include "render/RenderDevice.h"
#include "render/math/Math.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Dravo {

struct GltfModel;

// Matrices in one joint palette (the size of the joint constant buffer / 64).
constexpr int kMaxJoints = 256;

// A lighter mesh a node draws in place of its own where the model is small on screen.
struct RenderLevel {
    int32_t mesh = 0;
    float error = 0.0f; // how far its surface strays from the node's own mesh (model units)
};

struct RenderNode {
    int32_t mesh = 0; // the loader gives 0 to a node without a mesh
    int32_t skin = 0;
    std::vector<RenderLevel> levels; // finest first, errors not decreasing; empty for most models
};

// How a mesh's vertices follow the skeleton, which picks the vertex shader it draws with.
enum class MeshSkinning : uint8_t {
    Blended, // any weights: the full shader
    Rigid,   // every vertex: weight 1 on its first joint, 0 on the others
    None,    // every weight 0: drawn unposed
};
constexpr size_t kMeshSkinningKinds = 3;

// A run of a static mesh's index buffer, neighbouring triangles, with a sphere around their
// vertices (mesh space).
struct MeshChunk {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    Float3 centre;
    float radius = 0.0f;
};
// Unskinned meshes of at least this many triangles are cut into chunks (the map's).
constexpr size_t kChunkedTriangles = 2048;

struct RenderMesh {
    std::unique_ptr<DeviceBuffer> vertexBuffer; // 52-byte vertices
    std::unique_ptr<DeviceBuffer> indexBuffer;  // 32-bit indices
    uint32_t indexCount = 0;
    int32_t material = -1; // key into textures; -1 for none
    MeshSkinning skinning = MeshSkinning::Blended;
    // Big unskinned meshes: the index buffer in runs, so that what the camera cannot see is
    // left out. Empty: the mesh draws whole.
    std::vector<MeshChunk> chunks;
};

struct RenderJoint {
    int32_t node = 0;
    int32_t parent = -1;     // parent node, -1 when no joint of the skin is the parent
    int32_t parentJoint = -1; // first joint index whose node is `parent`
};

struct RenderSkin {
    std::vector<RenderJoint> joints;            // palette order
    std::vector<Float4x4> inverseBindMatrices;  // one per joint (identity where the file has none)
    std::vector<int32_t> order; // joints reached from the roots, each parent before its children
};

enum class ChannelKind : int32_t { Other = 0, Rotation = 1, Translation = 2, Scale = 3 };

struct RenderKey {
    Quaternion rotation;
    Float3 translation;
    float time = 0.0f; // seconds
};

struct RenderChannel {
    std::vector<RenderKey> keys; // file order
    int32_t node = 0;
    ChannelKind kind = ChannelKind::Other;
};

struct RenderAnimation {
    float duration = 0.0f; // seconds: the largest key time over all channels
    std::vector<RenderChannel> channels;
};

struct RenderModel {
    std::map<int32_t, RenderNode> nodes;
    std::map<int32_t, std::unique_ptr<RenderMesh>> meshes;
    std::map<int32_t, std::unique_ptr<DeviceTexture>> textures; // by material; may be null
    std::map<int32_t, RenderSkin> skins;
    std::map<std::string, RenderAnimation> animations;
    float reach = 0.0f; // the farthest vertex from the model's origin, unposed
    // Palette entries its vertices can read: one past the highest joint index they name.
    uint32_t jointsRead = 0;
};

// A node's sampled local transform. A node enters a pose with the zero quaternion, which
// the rotation matrix formula turns into the identity.
struct PoseEntry {
    Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
    Float3 translation;
};
using Pose = std::map<int32_t, PoseEntry>;

// ---------------------------------------------------------------------------------------
// Building

// Decodes an encoded image for 3D drawing (null when it cannot be decoded; no message).
using TextureLoader = std::function<std::unique_ptr<DeviceTexture>(std::span<const uint8_t>)>;

// The skin's joints with their parents: joint i's node's children that are joints of the
// skin get joint i's node as parent. Throws std::runtime_error when a joint names a node the
// model lacks or the skin has more than kMaxJoints joints.
RenderSkin BuildRenderSkin(const GltfModel& model, int32_t skinIndex);
// The clip's channels with their keys (scale dropped) and its duration.
RenderAnimation BuildRenderAnimation(const GltfModel& model, const std::string& name);
// Everything of the model, with GPU buffers from the device. Throws std::runtime_error (the
// model is then rejected) for a bad skin, an index past its mesh's vertices or a level
// naming a mesh the model lacks.
std::unique_ptr<RenderModel> BuildRenderModel(const GltfModel& model, RenderDevice& device,
                                              const TextureLoader& loadTexture);

// ---------------------------------------------------------------------------------------
// Levels of detail

// Pixels one model unit covers at `at` (world), from the untransposed view x projection, the
// projection's vertical scale (cot(fovY / 2)) and the viewport's height in pixels. Infinity
// at or behind the camera's plane, so the full mesh draws there.
float PixelsPerUnit(const Float4x4& viewProjection, float projectionYScale, int32_t viewportHeight, const Float3& at);
// The mesh the node draws where one unit covers `pixelsPerUnit` pixels: the lightest level
// whose error covers at most `maxErrorPixels` on screen, else the node's own mesh.
int32_t ChooseMesh(const RenderNode& node, float pixelsPerUnit, float maxErrorPixels);

// ---------------------------------------------------------------------------------------
// Animation

// t = timeMs / 1000, looped into (0, duration] when above the duration; each channel's
// value from its keys (first key before it, last key after it, slerp and lerp between).
void SampleAnimation(const RenderAnimation& animation, float timeMs, Pose& pose);
// Global matrices of the skin's joints (row-vector convention), parents before children;
// joints not reached from a root stay zero. Adds pose entries for joints without one.
void ComputeJointGlobals(const RenderSkin& skin, Pose& pose, std::vector<Float4x4>& globals);
// palette[i] = transpose(inverseBind[i] x global[i]) for every joint of the skin (at most
// kMaxJoints); later entries are left as they are.
void WriteSkinningPalette(const RenderSkin& skin, std::span<const Float4x4> globals, std::span<Float4x4> palette);

} // namespace Dravo
