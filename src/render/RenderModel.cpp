/*
 * Turns a loaded glTF model into buffers, textures, skins and animations ready to draw, and
 * computes the per-frame data to draw them with. BuildRenderModel runs once and drives the other
 * builders, throwing when the model's references do not hold together. For a frame, PixelsPerUnit
 * feeds ChooseMesh, which picks a level of detail. Animation is a chain in fixed order:
 * SampleAnimation writes a Pose, ComputeJointGlobals turns it into one matrix per joint, and
 * WriteSkinningPalette combines these with the inverse bind matrices for the shader. Matrices are
 * in row-vector form until that last step transposes them.
 */
#include "render/RenderModel.h"

#include "gltf/GltfModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Dravo {

// ---------------------------------------------------------------------------------------
// Building

namespace {

// Joint j, then in joint order every joint whose parent is j's node, each joint at most
// once (a file may name one node twice or make the hierarchy loop).
void VisitJoint(RenderSkin& skin, size_t j, std::vector<bool>& visited)
{
    // Marked before descending, so a looping hierarchy ends. Pushing the joint ahead of its
    // children gives the parent-first order that ComputeJointGlobals depends on: if joint 0 is a
    // child of joint 1, the order is 1, 0.
    visited[j] = true;
    skin.order.push_back(static_cast<int32_t>(j));
    for (size_t c = 0; c < skin.joints.size(); ++c)
        if (!visited[c] && skin.joints[c].parent == skin.joints[j].node)
            VisitJoint(skin, c, visited);
}

} // namespace

RenderSkin BuildRenderSkin(const GltfModel& model, int32_t skinIndex)
{
    const GltfSkin& source = model.skins.at(skinIndex);
    const std::string name = "skin <" + std::to_string(skinIndex) + ">";
    if (source.joints.size() > static_cast<size_t>(kMaxJoints))
        throw std::runtime_error(name + " has " + std::to_string(source.joints.size()) + " joints, more than " +
                                 std::to_string(kMaxJoints));

    RenderSkin skin;
    for (int32_t node : source.joints) {
        if (!model.nodes.contains(node))
            throw std::runtime_error(name + " names joint node <" + std::to_string(node) + "> the model lacks");
        // Node, parent node and parent's joint index; -1 means the joint has no parent within the
        // skin.
        skin.joints.push_back({node, -1, -1});
    }
    // A child of joint i's node that is itself a joint of the skin gets i's node as parent.
    for (const RenderJoint& joint : skin.joints)
        for (int32_t child : model.nodes.at(joint.node).children)
            for (RenderJoint& other : skin.joints)
                if (other.node == child)
                    other.parent = joint.node;
    // The parent found above is a node index. This pass resolves it to a position in skin.joints,
    // taking the first match when several joints name the same node.
    for (RenderJoint& joint : skin.joints) {
        if (joint.parent == -1)
            continue;
        for (size_t p = 0; p < skin.joints.size(); ++p)
            if (skin.joints[p].node == joint.parent) {
                joint.parentJoint = static_cast<int32_t>(p);
                break;
            }
    }
    std::vector<bool> visited(skin.joints.size(), false);
    // Only joints without a parent start a walk. Joints that form a closed loop have no such
    // start, stay out of the order and keep the zero matrix ComputeJointGlobals gives them.
    for (size_t j = 0; j < skin.joints.size(); ++j)
        if (skin.joints[j].parent == -1)
            VisitJoint(skin, j, visited);
    // The 16 stored floats read as rows are the row-vector matrix.
    skin.inverseBindMatrices.resize(skin.joints.size());
    // Joints without a stored matrix keep the default one from the resize; surplus stored matrices
    // are ignored.
    for (size_t i = 0; i < skin.joints.size() && i < source.inverseBindMatrices.size(); ++i)
        std::memcpy(skin.inverseBindMatrices[i].m, source.inverseBindMatrices[i].data(), sizeof(Float4x4));
    return skin;
}

RenderAnimation BuildRenderAnimation(const GltfModel& model, const std::string& name)
{
    RenderAnimation animation;
    for (const GltfChannel& source : model.animations.at(name).channels) {
        RenderChannel channel;
        channel.node = source.node;
        // Converts by number, so the values of both kinds must stay in step.
        channel.kind = static_cast<ChannelKind>(source.kind);
        for (const GltfKeyframe& frame : source.keyframes) {
            RenderKey key;
            key.rotation = {frame.rotation[0], frame.rotation[1], frame.rotation[2], frame.rotation[3]};
            key.translation = {frame.translation[0], frame.translation[1], frame.translation[2]};
            key.time = frame.time;
            // The duration is the latest key time over all channels, so channels ending at 1.5 and
            // 2 seconds give 2, and the shorter one holds its last key until the loop.
            if (key.time > animation.duration)
                animation.duration = key.time;
            channel.keys.push_back(key);
        }
        animation.channels.push_back(std::move(channel));
    }
    return animation;
}

namespace {

MeshSkinning SkinningOf(const std::vector<GltfVertex>& vertices)
{
    // The comparisons are exact and must hold for the whole mesh. All weights (1,0,0,0) give
    // Rigid; a single (0.5,0.5,0,0), or a mix of rigid and all-zero vertices, gives Blended. A
    // mesh without vertices counts as None.
    bool none = true, rigid = true;
    for (const GltfVertex& v : vertices) {
        const auto& w = v.weights;
        none = none && w[0] == 0.0f && w[1] == 0.0f && w[2] == 0.0f && w[3] == 0.0f;
        rigid = rigid && w[0] == 1.0f && w[1] == 0.0f && w[2] == 0.0f && w[3] == 0.0f;
    }
    return none ? MeshSkinning::None : rigid ? MeshSkinning::Rigid : MeshSkinning::Blended;
}

// Cuts a big unskinned mesh's index buffer into runs of consecutive triangles, each closed
// before it would hold more than 512 triangles or reach across more than an eighth of the
// mesh's ground plan (x and z): props written one after another make runs of a few props. The
// order of the triangles is kept, so what is drawn of them is drawn as the whole mesh draws it.
// Nothing when the mesh is small, skinned or has a position that is not a number.
std::vector<MeshChunk> CutIntoChunks(const GltfMesh& source, MeshSkinning skinning)
{
    constexpr size_t kRunTriangles = 512;
    constexpr float kRunReach = 1.0f / 8.0f;
    const size_t triangles = source.indices.size() / 3;
    if (skinning != MeshSkinning::None || triangles < kChunkedTriangles || source.indices.size() % 3 != 0)
        return {};
    float planLow[2] = {INFINITY, INFINITY}, planHigh[2] = {-INFINITY, -INFINITY};
    for (const GltfVertex& v : source.vertices) {
        if (!std::isfinite(v.position[0]) || !std::isfinite(v.position[1]) || !std::isfinite(v.position[2]))
            return {};
        // Axis 0 and 1 map to components 0 and 2, which are x and z; height does not limit a run.
        for (int axis = 0; axis < 2; ++axis) {
            planLow[axis] = std::min(planLow[axis], v.position[axis * 2]);
            planHigh[axis] = std::max(planHigh[axis], v.position[axis * 2]);
        }
    }
    // A ground plan of 80 by 40 units allows runs of 10 by 5.
    const float reach[2] = {(planHigh[0] - planLow[0]) * kRunReach, (planHigh[1] - planLow[1]) * kRunReach};

    std::vector<MeshChunk> chunks;
    // Bounds of the run that is still open; they are set when a run starts and mean nothing before
    // that.
    float low[3], high[3];
    // Finishes the last run, with endTriangle as the first triangle outside it. It must be called
    // before the next run is pushed, because it writes to chunks.back().
    const auto close = [&](size_t endTriangle) {
        MeshChunk& chunk = chunks.back();
        chunk.indexCount = static_cast<uint32_t>(endTriangle * 3) - chunk.firstIndex;
        chunk.centre = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
        const float half[3] = {(high[0] - low[0]) / 2, (high[1] - low[1]) / 2, (high[2] - low[2]) / 2};
        // Half the diagonal of the bounding box, so the sphere around its centre holds the whole
        // run: half sizes 3, 4 and 0 give radius 5.
        chunk.radius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
    };
    for (size_t t = 0; t < triangles; ++t) {
        float triangleLow[3] = {INFINITY, INFINITY, INFINITY}, triangleHigh[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (size_t corner = 0; corner < 3; ++corner) {
            // Reads the vertex unchecked; BuildMesh has already refused indices past the end.
            const auto& p = source.vertices[source.indices[t * 3 + corner]].position;
            for (int axis = 0; axis < 3; ++axis) {
                triangleLow[axis] = std::min(triangleLow[axis], p[axis]);
                triangleHigh[axis] = std::max(triangleHigh[axis], p[axis]);
            }
        }
        // In a run from triangle 0, triangle 511 still fits (1533 < 1536) and triangle 512 does
        // not.
        bool fits = !chunks.empty() && t * 3 - chunks.back().firstIndex < kRunTriangles * 3;
        for (int axis = 0; axis < 2 && fits; ++axis) {
            const int a = axis * 2;
            fits = std::max(high[a], triangleHigh[a]) - std::min(low[a], triangleLow[a]) <= reach[axis];
        }
        // The first triangle of a run is taken without a reach test, so one wider than the reach
        // still gets a run, which the next triangle then cannot join.
        if (!fits) {
            if (!chunks.empty())
                close(t);
            chunks.push_back({static_cast<uint32_t>(t * 3), 0, {}, 0.0f});
            std::copy(triangleLow, triangleLow + 3, low);
            std::copy(triangleHigh, triangleHigh + 3, high);
            continue;
        }
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], triangleLow[axis]);
            high[axis] = std::max(high[axis], triangleHigh[axis]);
        }
    }
    // A run is closed only when the next one opens, so the last is still open here.
    close(triangles);
    return chunks;
}

std::unique_ptr<RenderMesh> BuildMesh(int32_t index, const GltfMesh& source, RenderDevice& device)
{
    // The GPU would read past the vertex buffer for such an index.
    for (uint32_t value : source.indices)
        if (value >= source.vertices.size())
            throw std::runtime_error("mesh <" + std::to_string(index) + "> index " + std::to_string(value) +
                                     " is past its " + std::to_string(source.vertices.size()) + " vertices");
    auto mesh = std::make_unique<RenderMesh>();
    const auto count = static_cast<uint32_t>(source.vertices.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(source.vertices.data());
    // The vertices go to the device as raw bytes, so the memory layout of GltfVertex has to match
    // the model input layout.
    mesh->vertexBuffer = device.CreateVertexBuffer({bytes, source.vertices.size() * sizeof(GltfVertex)}, count);
    mesh->skinning = SkinningOf(source.vertices);
    mesh->chunks = CutIntoChunks(source, mesh->skinning);
    mesh->indexBuffer = device.CreateIndexBuffer(source.indices);
    mesh->indexCount = static_cast<uint32_t>(source.indices.size());
    mesh->material = source.material;
    return mesh;
}

} // namespace

std::unique_ptr<RenderModel> BuildRenderModel(const GltfModel& model, RenderDevice& device,
                                              const TextureLoader& loadTexture)
{
    auto result = std::make_unique<RenderModel>();
    // Skins first: a rejected model creates no GPU objects.
    for (const auto& [index, skin] : model.skins)
        result->skins.emplace(index, BuildRenderSkin(model, index));
    for (const auto& [index, node] : model.nodes) {
        RenderNode& built = result->nodes.emplace(index, RenderNode{node.mesh, node.skin, {}}).first->second;
        // Each level's mesh is looked up here, before any mesh buffer is created.
        for (const GltfLevel& level : node.levels) {
            if (!model.meshes.contains(level.mesh))
                throw std::runtime_error("node <" + std::to_string(index) + "> level names mesh <" +
                                         std::to_string(level.mesh) + "> the model lacks");
            built.levels.push_back({level.mesh, level.error});
        }
    }
    for (const auto& [index, mesh] : model.meshes)
        result->meshes.emplace(index, BuildMesh(index, mesh, device));
    // A material without an image still gets an entry, holding null.
    for (const auto& [index, material] : model.materials)
        result->textures.emplace(index, material.image.empty() ? nullptr : loadTexture(material.image));
    for (const auto& [name, animation] : model.animations)
        result->animations.emplace(name, BuildRenderAnimation(model, name));
    for (const auto& [index, mesh] : model.meshes) {
        for (const GltfVertex& v : mesh.vertices) {
            const float squared = v.position[0] * v.position[0] + v.position[1] * v.position[1] + v.position[2] * v.position[2];
            // Skips positions that are not finite, and those whose square overflows, so reach
            // stays a usable number. It is the largest distance from the origin in mesh
            // coordinates, before any node or joint moves the vertices.
            if (std::isfinite(squared))
                result->reach = std::max(result->reach, std::sqrt(squared));
            // Counts joint numbers even where their weight is zero: joints 0, 3, 7, 0 need 8
            // matrices.
            for (const auto joint : v.joints)
                result->jointsRead = std::max(result->jointsRead, static_cast<uint32_t>(joint) + 1);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Levels of detail

float PixelsPerUnit(const Float4x4& viewProjection, float projectionYScale, int32_t viewportHeight, const Float3& at)
{
    // The clip-space w of a point is its depth along the view direction.
    const Float4x4& m = viewProjection;
    // With row vectors, w comes from the fourth column of the matrix.
    const float depth = at.x * m.m[0][3] + at.y * m.m[1][3] + at.z * m.m[2][3] + m.m[3][3];
    // Written as a negation so that NaN is caught too. Infinity makes ChooseMesh stay with the
    // node's own mesh.
    if (!(depth > 0.0f))
        return INFINITY;
    // Clip space is two units high, hence the half: a scale of 2, a height of 1000 and a depth of
    // 10 give 100 pixels per unit.
    return projectionYScale * 0.5f * static_cast<float>(viewportHeight) / depth;
}

int32_t ChooseMesh(const RenderNode& node, float pixelsPerUnit, float maxErrorPixels)
{
    int32_t mesh = node.mesh;
    for (const RenderLevel& level : node.levels) {
        // Stops at the first level that is too coarse, so levels must be sorted by rising error.
        // At 100 pixels per unit and a limit of 6, errors 0.01, 0.05 and 0.2 become 1, 5 and 20
        // pixels, and the second level is chosen. The negation also stops at NaN, as from zero
        // times infinity.
        if (!(level.error * pixelsPerUnit <= maxErrorPixels))
            break;
        mesh = level.mesh;
    }
    return mesh;
}

// ---------------------------------------------------------------------------------------
// Animation

void SampleAnimation(const RenderAnimation& animation, float timeMs, Pose& pose)
{
    // Loops into (0, duration] as subtracting the duration while above it would, in one step:
    // subtracting a short clip's duration from a long play time stops changing the time at all
    // once the time is far larger (a clip of a microsecond after ten seconds).
    float t = timeMs / 1000.0f;
    if (animation.duration > 0.0f && t > animation.duration) {
        t = std::fmod(t, animation.duration);
        // An exact multiple means the end of the clip, not its start: 4 seconds into a 2-second
        // clip samples time 2, while 5 seconds samples 1.
        if (t == 0.0f)
            t = animation.duration;
    }

    for (const RenderChannel& channel : animation.channels) {
        PoseEntry& entry = pose[channel.node];
        if (channel.keys.empty())
            continue;
        const std::vector<RenderKey>& keys = channel.keys;
        size_t i = 0;
        // Finds the first key at or after t; keys are expected in rising time order. A NaN time
        // runs to the end and takes the last key.
        while (i < keys.size() && !(t <= keys[i].time))
            ++i;
        RenderKey value;
        if (i == keys.size()) {
            value = keys.back();
        } else if (i == 0) {
            value = keys[0];
        } else {
            const RenderKey& a = keys[i - 1];
            const RenderKey& b = keys[i];
            // The search guarantees a.time < t <= b.time, so the divisor is above zero even when
            // keys share a time. Keys at 1 and 3 with t = 1.5 give u = 0.25.
            const float u = (t - a.time) / (b.time - a.time);
            value.translation = {a.translation.x + (b.translation.x - a.translation.x) * u,
                                 a.translation.y + (b.translation.y - a.translation.y) * u,
                                 a.translation.z + (b.translation.z - a.translation.z) * u};
            value.rotation = Slerp(a.rotation, b.rotation, u);
        }
        // Writes only the channel's own part, so a rotation and a translation channel of one node
        // combine in the same entry.
        if (channel.kind == ChannelKind::Rotation)
            entry.rotation = value.rotation;
        else if (channel.kind == ChannelKind::Translation)
            entry.translation = value.translation;
    }
}

void ComputeJointGlobals(const RenderSkin& skin, Pose& pose, std::vector<Float4x4>& globals)
{
    Float4x4 zero;
    std::memset(zero.m, 0, sizeof zero.m);
    // Joints that are not in skin.order keep this zero matrix, which collapses whatever they fully
    // weight to a point.
    globals.assign(skin.joints.size(), zero);
    for (int32_t j : skin.order) {
        const RenderJoint& joint = skin.joints[static_cast<size_t>(j)];
        const PoseEntry& entry = pose[joint.node];
        // Rotation rows, then the translation as row 3: scale 1, rotation about the origin.
        Float4x4 local = RotationQuaternion(entry.rotation);
        local.m[3][0] = entry.translation.x;
        local.m[3][1] = entry.translation.y;
        local.m[3][2] = entry.translation.z;
        // Local first, then the parent's global, as row vectors require. The parent's matrix is
        // ready because the order lists it earlier.
        globals[static_cast<size_t>(j)] =
            joint.parent == -1 ? local : Multiply(local, globals[static_cast<size_t>(joint.parentJoint)]);
    }
}

void WriteSkinningPalette(const RenderSkin& skin, std::span<const Float4x4> globals, std::span<Float4x4> palette)
{
    // Limited by the shortest of the three; palette entries beyond the count keep their old
    // contents.
    const size_t count = std::min({skin.joints.size(), globals.size(), palette.size()});
    for (size_t i = 0; i < count; ++i)
        palette[i] = Transpose(Multiply(skin.inverseBindMatrices[i], globals[i]));
}

} // namespace Dravo
