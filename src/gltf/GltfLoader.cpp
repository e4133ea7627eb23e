// Reads glTF binary models: one JSON chunk, one binary chunk, embedded images, triangle lists.
// Accessor data is copied as raw bytes into the reader's element type; every range named by the
// file is checked against the binary chunk before it is read.
//
// Sections: container (header and chunks), accessors, nodes, meshes, skins, materials, animations.
#include "gltf/GltfLoader.h"

#include "assets/AssetManager.h"
#include "gltf/ByteReader.h"
#include "json/JSONParser.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace Dravo {
namespace {

using Tavic::JSONArray;
using Tavic::JSONObject;
using Tavic::JSONValue;

constexpr std::uint32_t kChunkJson = 0x4E4F534A; // "JSON"
constexpr std::uint32_t kChunkBin = 0x004E4942;  // "BIN\0"
constexpr std::int32_t kComponentFloat = 5126;
constexpr std::int32_t kComponentUnsignedShort = 5123;
constexpr std::int32_t kComponentUnsignedInt = 5125;

using Mat4 = std::array<float, 16>;
using Vec4 = std::array<float, 4>;

// An int from the document used as an array index: negative values become huge and fail At().
std::size_t Index(std::int32_t i)
{
    return static_cast<std::size_t>(static_cast<std::int64_t>(i) < 0 ? SIZE_MAX : i);
}

float Float(const JSONValue& v)
{
    return static_cast<float>(v.AsNumber());
}

// Source element size in bytes of an accessor; 0 for combinations that are not copied.
std::size_t ElementSize(std::int32_t componentType, const std::string& type)
{
    if (componentType == kComponentFloat) {
        if (type == "VEC4") return 16;
        if (type == "VEC3") return 12;
        if (type == "VEC2") return 8;
        if (type == "MAT4") return 64;
        if (type == "SCALAR") return 4;
        return 0;
    }
    if (type == "VEC4") return 4; // four 8-bit components
    if (type == "VEC3") return 12;
    return 0;
}

class Loader {
public:
    Loader(const std::string& path, const JSONObject& root, std::vector<std::uint8_t> bin)
        : path_(path), root_(root), bin_(std::move(bin))
    {
    }

    std::unique_ptr<GltfModel> Load();

private:
    [[noreturn]] void Fail(const std::string& reason) const
    {
        throw std::runtime_error("Failed to load model <" + path_ + ">: " + reason);
    }

    void Spend(std::uint64_t bytes)
    {
        decoded_ += bytes;
        if (decoded_ > kGltfMaxDecodedBytes) {
            Fail("decodes to more than " + std::to_string(kGltfMaxDecodedBytes >> 20) + " MiB");
        }
    }

    // ---- accessors -------------------------------------------------------------------------

    struct Range {
        const JSONObject* accessor = nullptr;
        std::int64_t start = 0;
        std::int64_t stride = 0;
        std::int32_t componentType = 0;
        std::int64_t count = 0;
    };

    // Accessor and buffer view fields shared by the element and index readers.
    Range ReadRange(std::int32_t index, bool withStride) const
    {
        const JSONObject& accessor = root_.Get("accessors").AsArray().At(Index(index)).AsObject();
        const JSONObject& view =
            root_.Get("bufferViews").AsArray().At(Index(accessor.Get("bufferView").AsInt())).AsObject();
        Range r;
        r.accessor = &accessor;
        std::int64_t accessorOffset = accessor.Contains("byteOffset") ? accessor.Get("byteOffset").AsInt() : 0;
        std::int64_t viewOffset = view.Get("byteOffset").AsInt();
        r.start = accessorOffset + viewOffset;
        if (withStride && view.Contains("byteStride")) {
            r.stride = view.Get("byteStride").AsInt();
        }
        r.componentType = accessor.Get("componentType").AsInt();
        r.count = accessor.Get("count").AsInt();
        if (accessorOffset < 0 || viewOffset < 0 || r.stride < 0 || r.count < 0) {
            Fail("accessor <" + std::to_string(index) + "> has a negative byteOffset, byteStride or count");
        }
        return r;
    }

    // Fails unless count elements of size bytes, step bytes apart from start, lie in the binary chunk.
    void CheckInBinary(const char* what, std::int32_t index, std::int64_t start, std::int64_t step,
                       std::int64_t count, std::int64_t size) const
    {
        if (count == 0) {
            return;
        }
        std::int64_t end = start + step * (count - 1) + size;
        if (end > static_cast<std::int64_t>(bin_.size())) {
            Fail(std::string(what) + " <" + std::to_string(index) + "> runs past the end of the binary chunk (" +
                 std::to_string(end) + " > " + std::to_string(bin_.size()) + " bytes)");
        }
    }

    // Copies each element's raw bytes to the start of an element of T; no conversion.
    template <typename T>
    void ReadAccessor(std::int32_t index, std::vector<T>& out)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Range r = ReadRange(index, true);
        std::size_t size = ElementSize(r.componentType, r.accessor->Get("type").AsString());
        if (size > sizeof(T)) {
            Fail("accessor <" + std::to_string(index) + "> has " + std::to_string(size) +
                 "-byte elements, more than the " + std::to_string(sizeof(T)) + " bytes they are read into");
        }
        if (size == 0) {
            // Not copied: count zero elements, bounded like one-byte elements would be.
            if (r.count > static_cast<std::int64_t>(bin_.size())) {
                Fail("accessor <" + std::to_string(index) + "> count is larger than the binary chunk");
            }
            Spend(r.count * sizeof(T));
            out.assign(static_cast<std::size_t>(r.count), T{});
            return;
        }
        std::int64_t step = r.stride != 0 ? r.stride : static_cast<std::int64_t>(size);
        CheckInBinary("accessor", index, r.start, step, r.count, static_cast<std::int64_t>(size));
        Spend(r.count * sizeof(T));
        out.assign(static_cast<std::size_t>(r.count), T{});
        if (out.empty()) {
            return;
        }
        const std::uint8_t* src = bin_.data() + r.start;
        if (step == static_cast<std::int64_t>(sizeof(T)) && size == sizeof(T)) {
            std::memcpy(out.data(), src, static_cast<std::size_t>(r.count) * sizeof(T));
            return;
        }
        for (std::size_t e = 0; e < out.size(); ++e) {
            std::memcpy(&out[e], src + step * static_cast<std::int64_t>(e), size);
        }
    }

    // Unsigned 16-bit indices are widened, 32-bit copied; other types give zero entries when new.
    void ReadIndices(std::int32_t index, std::vector<std::uint32_t>& out)
    {
        Range r = ReadRange(index, false);
        std::int64_t size = r.componentType == kComponentUnsignedShort ? 2
                            : r.componentType == kComponentUnsignedInt ? 4
                                                                        : 0;
        if (size == 0 && r.count > static_cast<std::int64_t>(bin_.size())) {
            Fail("index accessor <" + std::to_string(index) + "> count is larger than the binary chunk");
        }
        CheckInBinary("index accessor", index, r.start, size, size == 0 ? 0 : r.count, size);
        Spend(r.count * sizeof(std::uint32_t));
        out.resize(static_cast<std::size_t>(r.count));
        if (out.empty() || size == 0) {
            return;
        }
        const std::uint8_t* src = bin_.data() + r.start;
        if (r.componentType == kComponentUnsignedShort) {
            for (std::size_t i = 0; i < out.size(); ++i) {
                out[i] = static_cast<std::uint32_t>(src[2 * i] | (src[2 * i + 1] << 8));
            }
        } else {
            std::memcpy(out.data(), src, out.size() * sizeof(std::uint32_t));
        }
    }

    // The bytes of an embedded image, found through its buffer view.
    void ReadImage(std::int32_t index, std::vector<std::uint8_t>& out)
    {
        const JSONObject& image = root_.Get("images").AsArray().At(Index(index)).AsObject();
        const JSONObject& view =
            root_.Get("bufferViews").AsArray().At(Index(image.Get("bufferView").AsInt())).AsObject();
        std::int64_t imageOffset = image.Contains("byteOffset") ? image.Get("byteOffset").AsInt() : 0;
        std::int64_t viewOffset = view.Get("byteOffset").AsInt();
        std::int64_t length = view.Get("byteLength").AsInt();
        if (imageOffset < 0 || viewOffset < 0 || length < 0) {
            Fail("image <" + std::to_string(index) + "> has a negative byteOffset or byteLength");
        }
        CheckInBinary("image", index, imageOffset + viewOffset, length, 1, length);
        Spend(static_cast<std::uint64_t>(length));
        if (length == 0) {
            out.clear();
            return;
        }
        const std::uint8_t* src = bin_.data() + imageOffset + viewOffset;
        out.assign(src, src + length);
    }

    // ---- nodes -----------------------------------------------------------------------------

    GltfNode LoadNode(std::int32_t i) const
    {
        const JSONObject& object = root_.Get("nodes").AsArray().At(Index(i)).AsObject();
        GltfNode node;
        node.index = i;
        if (object.Contains("name")) {
            node.name = object.Get("name").AsString();
        }
        if (object.Contains("children")) {
            for (const JSONValue& child : object.Get("children").AsArray().Elements()) {
                node.children.push_back(child.AsInt());
            }
        }
        ReadFloats(object, "rotation", node.rotation);
        ReadFloats(object, "scale", node.scale);
        ReadFloats(object, "translation", node.translation);
        if (object.Contains("mesh")) {
            node.mesh = object.Get("mesh").AsInt();
            if (object.Contains("skin")) {
                node.skin = object.Get("skin").AsInt();
            }
        }
        return node;
    }

    template <std::size_t N>
    static void ReadFloats(const JSONObject& object, std::string_view key, std::array<float, N>& out)
    {
        if (!object.Contains(key)) {
            return;
        }
        const JSONArray& array = object.Get(key).AsArray();
        for (std::size_t k = 0; k < N; ++k) {
            out[k] = Float(array.At(k));
        }
    }

    // ---- meshes ----------------------------------------------------------------------------

    // Every primitive writes the same arrays from their start: the last one decides.
    GltfMesh LoadMesh(std::int32_t i)
    {
        const JSONValue& value = root_.Get("meshes").AsArray().At(Index(i));
        if (!value.IsObject() || !value.AsObject().Get("primitives").IsArray()) {
            throw std::runtime_error("Failed to load model, found mesh without primitives");
        }
        GltfMesh mesh;
        for (const JSONValue& primitive : value.AsObject().Get("primitives").AsArray().Elements()) {
            LoadPrimitive(i, primitive.AsObject(), mesh);
        }
        return mesh;
    }

    void LoadPrimitive(std::int32_t meshIndex, const JSONObject& primitive, GltfMesh& mesh)
    {
        if (!primitive.Get("attributes").IsObject()) {
            throw std::runtime_error("Failed to load model, found mesh with primitives without attributes");
        }
        const JSONObject& attributes = primitive.Get("attributes").AsObject();
        std::vector<std::array<float, 3>> positions, normals;
        std::vector<std::array<float, 2>> texcoords;
        std::vector<std::array<std::uint8_t, 4>> joints;
        std::vector<Vec4> weights;
        ReadAttribute(attributes, "POSITION", positions);
        ReadAttribute(attributes, "NORMAL", normals);
        ReadAttribute(attributes, "TEXCOORD_0", texcoords);
        ReadAttribute(attributes, "JOINTS_0", joints);
        ReadAttribute(attributes, "WEIGHTS_0", weights);
        if (primitive.Contains("material") && primitive.Get("material").IsInt()) {
            mesh.material = primitive.Get("material").AsInt();
        }

        const std::size_t n = positions.size();
        CheckAttribute(meshIndex, "NORMAL", normals.size(), n, normals.empty());
        CheckAttribute(meshIndex, "TEXCOORD_0", texcoords.size(), n, texcoords.empty());
        CheckAttribute(meshIndex, "JOINTS_0", joints.size(), n, joints.empty());
        // Weights are read whenever joints are present, so they must be there too.
        CheckAttribute(meshIndex, "WEIGHTS_0", weights.size(), n, joints.empty());
        Spend(n * sizeof(GltfVertex));
        mesh.vertices.resize(n);
        for (std::size_t v = 0; v < n; ++v) {
            GltfVertex& vertex = mesh.vertices[v];
            vertex.position = positions[v];
            if (!normals.empty()) {
                vertex.normal = normals[v];
            }
            if (!texcoords.empty()) {
                vertex.texcoord = texcoords[v];
            }
            if (!joints.empty()) {
                vertex.joints = joints[v];
                vertex.weights = weights[v];
            } else {
                vertex.joints = {};
                vertex.weights = {};
            }
        }
        if (primitive.Contains("indices")) {
            ReadIndices(primitive.Get("indices").AsInt(), mesh.indices);
        }
    }

    template <typename T>
    void ReadAttribute(const JSONObject& attributes, std::string_view name, std::vector<T>& out)
    {
        if (attributes.Contains(name)) {
            ReadAccessor(attributes.Get(name).AsInt(), out);
        }
    }

    void CheckAttribute(std::int32_t meshIndex, const char* name, std::size_t have, std::size_t need,
                        bool unused) const
    {
        if (!unused && have < need) {
            Fail("mesh <" + std::to_string(meshIndex) + "> has " + std::to_string(have) + " " + name +
                 " values for " + std::to_string(need) + " positions");
        }
    }

    // ---- skins and materials ---------------------------------------------------------------

    GltfSkin LoadSkin(std::int32_t i)
    {
        const JSONObject& object = root_.Get("skins").AsArray().At(Index(i)).AsObject();
        GltfSkin skin;
        for (const JSONValue& joint : object.Get("joints").AsArray().Elements()) {
            skin.joints.push_back(joint.AsInt());
        }
        if (object.Contains("inverseBindMatrices")) {
            ReadAccessor(object.Get("inverseBindMatrices").AsInt(), skin.inverseBindMatrices);
        }
        return skin;
    }

    // The base colour texture index is used directly as an index into "images".
    GltfMaterial LoadMaterial(const JSONObject& object)
    {
        GltfMaterial material;
        if (!object.Contains("pbrMetallicRoughness")) {
            return material;
        }
        const JSONObject& pbr = object.Get("pbrMetallicRoughness").AsObject();
        if (pbr.Contains("baseColorTexture")) {
            ReadImage(pbr.Get("baseColorTexture").AsObject().Get("index").AsInt(), material.image);
        }
        return material;
    }

    // ---- animations ------------------------------------------------------------------------

    GltfAnimation LoadAnimation(const JSONObject& object)
    {
        GltfAnimation animation;
        animation.name = object.Get("name").AsString();
        const JSONArray& channels = object.Get("channels").AsArray();
        const JSONArray& samplers = object.Get("samplers").AsArray();

        std::vector<std::vector<float>> times(samplers.Size());
        std::vector<std::vector<Vec4>> values(samplers.Size());
        for (std::size_t s = 0; s < samplers.Size(); ++s) {
            const JSONObject& sampler = samplers.At(s).AsObject();
            ReadAccessor(sampler.Get("input").AsInt(), times[s]);
            ReadAccessor(sampler.Get("output").AsInt(), values[s]); // VEC3 leaves the fourth float 0
        }
        for (std::size_t c = 0; c < channels.Size(); ++c) {
            animation.channels.push_back(LoadChannel(animation.name, c, channels.At(c).AsObject(), times, values));
        }
        return animation;
    }

    GltfChannel LoadChannel(const std::string& animationName, std::size_t c, const JSONObject& object,
                            const std::vector<std::vector<float>>& times, const std::vector<std::vector<Vec4>>& values)
    {
        std::int32_t k = object.Get("sampler").AsInt();
        const JSONObject& target = object.Get("target").AsObject();
        GltfChannel channel;
        channel.node = target.Get("node").AsInt();
        const std::string& path = target.Get("path").AsString();
        std::string where = "animation <" + animationName + "> channel <" + std::to_string(c) + ">";
        if (k < 0 || static_cast<std::size_t>(k) >= times.size()) {
            Fail(where + " names sampler <" + std::to_string(k) + "> of " + std::to_string(times.size()));
        }
        GltfChannelKind kind = path == "rotation"      ? GltfChannelKind::Rotation
                               : path == "translation" ? GltfChannelKind::Translation
                               : path == "scale"       ? GltfChannelKind::Scale
                                                       : GltfChannelKind::None;
        const std::vector<float>& keyTimes = times[k];
        const std::vector<Vec4>& keyValues = values[k];
        if (kind == GltfChannelKind::None || keyTimes.empty()) {
            return channel;
        }
        if (keyValues.size() < keyTimes.size()) {
            Fail(where + " has " + std::to_string(keyValues.size()) + " output values for " +
                 std::to_string(keyTimes.size()) + " key times");
        }
        Spend(keyTimes.size() * sizeof(GltfKeyframe));
        channel.kind = kind;
        channel.keyframes.resize(keyTimes.size());
        for (std::size_t j = 0; j < keyTimes.size(); ++j) {
            GltfKeyframe& key = channel.keyframes[j];
            const Vec4& w = keyValues[j];
            key.time = keyTimes[j];
            if (kind == GltfChannelKind::Translation) {
                key.translation = {w[0], w[1], w[2]};
            } else if (kind == GltfChannelKind::Rotation) {
                key.rotation = w;
            } else {
                key.scale = {w[0], w[1], w[2]};
            }
        }
        return channel;
    }

    const std::string& path_;
    const JSONObject& root_;
    std::vector<std::uint8_t> bin_;
    std::uint64_t decoded_ = 0;
};

std::unique_ptr<GltfModel> Loader::Load()
{
    if (!root_.Contains("meshes") || !root_.Get("meshes").IsArray()) {
        Fail("no meshes or not an array");
    }
    // The default scene and its root nodes must exist, though the list is not kept.
    std::int32_t scene = root_.Get("scene").AsInt();
    const JSONArray& scenes = root_.Get("scenes").AsArray();
    scenes.At(Index(scene)).AsObject().Get("nodes").AsArray();

    auto model = std::make_unique<GltfModel>();
    const std::size_t nodeCount = root_.Get("nodes").AsArray().Size();
    for (std::size_t i = 0; i < nodeCount; ++i) {
        model->nodes.emplace(static_cast<std::int32_t>(i), LoadNode(static_cast<std::int32_t>(i)));
    }
    const std::size_t meshCount = root_.Get("meshes").AsArray().Size();
    for (std::size_t i = 0; i < meshCount; ++i) {
        model->meshes.emplace(static_cast<std::int32_t>(i), LoadMesh(static_cast<std::int32_t>(i)));
    }
    if (root_.Contains("skins")) {
        const std::size_t skinCount = root_.Get("skins").AsArray().Size();
        for (std::size_t i = 0; i < skinCount; ++i) {
            model->skins.emplace(static_cast<std::int32_t>(i), LoadSkin(static_cast<std::int32_t>(i)));
        }
    }
    if (root_.Contains("materials")) {
        const JSONArray& materials = root_.Get("materials").AsArray();
        for (std::size_t i = 0; i < materials.Size(); ++i) {
            model->materials.emplace(static_cast<std::int32_t>(i), LoadMaterial(materials.At(i).AsObject()));
        }
    }
    if (root_.Contains("animations")) {
        for (const JSONValue& animation : root_.Get("animations").AsArray().Elements()) {
            GltfAnimation loaded = LoadAnimation(animation.AsObject());
            std::string name = loaded.name;
            model->animations.try_emplace(std::move(name), std::move(loaded)); // the first of a name wins
        }
    }
    std::printf("good so far!\n");
    return model;
}

} // namespace

// ---- container -----------------------------------------------------------------------------

std::unique_ptr<GltfModel> LoadGltfModel(const std::string& path, std::span<const std::uint8_t> bytes)
{
    auto fail = [&](const std::string& reason) {
        return std::runtime_error("Failed to load model <" + path + ">: " + reason);
    };
    if (bytes.size() < 20) {
        throw fail("file too small to be valid");
    }
    if (std::memcmp(bytes.data(), "glTF", 4) != 0) {
        throw fail("incorrect magic");
    }
    ByteReader reader(bytes.data(), bytes.size());
    reader.Seek(8);
    std::uint32_t totalLength = reader.ReadU32();
    std::printf("Loading model <%s>, size: <%u>\n", path.c_str(), totalLength);

    std::uint32_t jsonLength = reader.ReadU32();
    if (reader.ReadU32() != kChunkJson) {
        throw fail("not a json chunk at 0");
    }
    if (!reader.Has(jsonLength)) {
        throw fail("json chunk of " + std::to_string(jsonLength) + " bytes runs past the end of the file");
    }
    std::span<const std::byte> json = reader.ReadBytes(jsonLength);
    JSONValue root = Tavic::JSONParser::Parse(
        std::string_view(reinterpret_cast<const char*>(json.data()), json.size()));
    if (!root.IsObject()) {
        throw fail("json chunk not a json object");
    }

    if (!reader.Has(8)) {
        throw fail("binary chunk header runs past the end of the file");
    }
    std::uint32_t binLength = reader.ReadU32();
    if (reader.ReadU32() != kChunkBin) {
        throw fail("not a binary chunk at 1");
    }
    if (!reader.Has(binLength)) {
        throw fail("binary chunk of " + std::to_string(binLength) + " bytes runs past the end of the file");
    }
    std::span<const std::byte> bin = reader.ReadBytes(binLength);
    const auto* binBytes = reinterpret_cast<const std::uint8_t*>(bin.data());
    return Loader(path, root.AsObject(), std::vector<std::uint8_t>(binBytes, binBytes + bin.size())).Load();
}

std::unique_ptr<GltfModel> LoadGltfModel(std::string path, const AssetManager& assets)
{
    std::vector<std::uint8_t> bytes = assets.LoadAsset(path);
    return LoadGltfModel(path, bytes);
}

} // namespace Dravo
