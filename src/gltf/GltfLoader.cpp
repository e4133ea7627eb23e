// Reads glTF binary models: one JSON chunk, one binary chunk, embedded images, triangle lists.
// Accessor data is copied as raw bytes into the reader's element type; every range named by the
// file is checked against the binary chunk before it is read.
//
// Sections: container (header and chunks), accessors, nodes, meshes, skins, materials, animations.
#include "gltf/GltfLoader.h"

#include "assets/AssetManager.h"
#include "common/ByteReader.h"
#include "json/JSONParser.h"

#include <cmath>
#include <cstddef>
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

// Chunk types are compared as little-endian integers, so the first letter is the lowest byte: the
// bytes 4A 53 4F 4E ("JSON") read as 0x4E4F534A.
constexpr std::uint32_t kChunkJson = 0x4E4F534A; // "JSON"
constexpr std::uint32_t kChunkBin = 0x004E4942;  // "BIN\0"
// Component type numbers as glTF writes them in an accessor's "componentType". Vertex, skin and
// animation data test only for float; the two unsigned types select how ReadIndices reads its
// elements.
constexpr std::int32_t kComponentFloat = 5126;
constexpr std::int32_t kComponentUnsignedShort = 5123;
constexpr std::int32_t kComponentUnsignedInt = 5125;

using Mat4 = std::array<float, 16>;
using Vec4 = std::array<float, 4>;

// An int from the document used as an array index: negative values become huge and fail At().
std::size_t Index(std::int32_t i)
{
    // Clamping a negative to SIZE_MAX keeps it from looking like a valid position: -1 becomes the
    // largest size_t, which no array reaches, so the bounds check in At() is enough for both ends.
    return static_cast<std::size_t>(static_cast<std::int64_t>(i) < 0 ? SIZE_MAX : i);
}

float Float(const JSONValue& v)
{
    return static_cast<float>(v.AsNumber());
}

// Source element size in bytes of an accessor; 0 for combinations that are not copied.
std::size_t ElementSize(std::int32_t componentType, const std::string& type)
{
    // Four bytes per component: VEC3 is 3 * 4 = 12 and MAT4 is 16 * 4 = 64. A type outside this
    // list gets 0, which Resolve turns into a source that has a count but no bytes to copy.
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

// Turns the parsed JSON document and the binary chunk into a GltfModel, for one model per object.
// Load() walks the document's lists; accessor data goes through ReadRange (the JSON fields),
// Resolve (bounds and element size) and CopyElements (the bytes), while indices and images have
// their own readers. Memory for decoded data is charged to one budget with Spend() before it is
// allocated. Problems end the load by exception, so a caller gets a whole model or none.
class Loader {
public:
    Loader(const std::string& path, const JSONObject& root, std::span<const std::uint8_t> bin)
        : path_(path), root_(root), bin_(bin)
    {
    }

    std::unique_ptr<GltfModel> Load();

private:
    // Declared noreturn so that checks can stand as plain ifs: the code after a failed check can
    // rely on the condition it tested.
    [[noreturn]] void Fail(const std::string& reason) const
    {
        throw std::runtime_error("Failed to load model <" + path_ + ">: " + reason);
    }

    // Charges bytes to the total for the whole model, not for one accessor. Many meshes may name
    // the same accessor, so a small file can ask for far more memory than its own size; the bounds
    // checks on the chunk alone would not stop that. Call it before the allocation it pays for.
    void Spend(std::uint64_t bytes)
    {
        decoded_ += bytes;
        // Reaching the limit exactly is still allowed. The shift by 20 divides by 1,048,576 to
        // show the limit in MiB.
        if (decoded_ > kGltfMaxDecodedBytes) {
            Fail("decodes to more than " + std::to_string(kGltfMaxDecodedBytes >> 20) + " MiB");
        }
    }

    // ---- accessors -------------------------------------------------------------------------

    struct Range {
        // Points into the JSON document, so a Range is usable only while root_ lives.
        const JSONObject* accessor = nullptr;
        std::int64_t start = 0;
        // 0 means that the view gives no stride or the caller did not ask for it; Resolve then
        // takes the elements as tightly packed.
        std::int64_t stride = 0;
        std::int32_t componentType = 0;
        std::int64_t count = 0;
    };

    // Accessor and buffer view fields shared by the element and index readers.
    Range ReadRange(std::int32_t index, bool withStride) const
    {
        // An accessor names a buffer view by index, and the view says where in the binary chunk
        // its data lies. Both indices come from the file, so both go through Index() and At().
        const JSONObject& accessor = root_.Get("accessors").AsArray().At(Index(index)).AsObject();
        const JSONObject& view =
            root_.Get("bufferViews").AsArray().At(Index(accessor.Get("bufferView").AsInt())).AsObject();
        Range r;
        r.accessor = &accessor;
        std::int64_t accessorOffset = accessor.Contains("byteOffset") ? accessor.Get("byteOffset").AsInt() : 0;
        std::int64_t viewOffset = view.Get("byteOffset").AsInt();
        // Both offsets count: with a view at 1000 and an accessor at 24 within it, the elements
        // start at byte 1024 of the binary chunk.
        r.start = accessorOffset + viewOffset;
        // ReadIndices passes false because it reads indices as tightly packed; a stride on their
        // view is ignored.
        if (withStride && view.Contains("byteStride")) {
            r.stride = view.Get("byteStride").AsInt();
        }
        r.componentType = accessor.Get("componentType").AsInt();
        r.count = accessor.Get("count").AsInt();
        // CheckInBinary compares only the end of a range with the chunk, so a negative start or
        // step has to be stopped here. A negative count would also turn into a huge size once cast
        // to size_t.
        if (accessorOffset < 0 || viewOffset < 0 || r.stride < 0 || r.count < 0) {
            Fail("accessor <" + std::to_string(index) + "> has a negative byteOffset, byteStride or count");
        }
        return r;
    }

    // Fails unless count elements of size bytes, step bytes apart from start, lie in the binary chunk.
    void CheckInBinary(const char* what, std::int32_t index, std::int64_t start, std::int64_t step,
                       std::int64_t count, std::int64_t size) const
    {
        // An empty range touches no bytes, so it passes wherever it starts. Callers must therefore
        // not form a pointer from start when the count is 0.
        if (count == 0) {
            return;
        }
        // The last element needs only its own size, not a full step. With start 100, step 32,
        // count 3 and size 12 the end is 100 + 64 + 12 = 176, so a chunk of 176 bytes is just long
        // enough.
        std::int64_t end = start + step * (count - 1) + size;
        if (end > static_cast<std::int64_t>(bin_.size())) {
            Fail(std::string(what) + " <" + std::to_string(index) + "> runs past the end of the binary chunk (" +
                 std::to_string(end) + " > " + std::to_string(bin_.size()) + " bytes)");
        }
    }

    // Where an accessor's elements are: count elements of size bytes (0: not copied), step
    // bytes apart from src. Checked against the binary chunk and the reader's element size.
    struct Source {
        // Kept even when size is 0: the reader still makes this many elements, filled with zeros.
        std::size_t count = 0;
        std::size_t size = 0;
        std::size_t step = 0;
        // Stays null when there is nothing to copy, that is when count or size is 0.
        const std::uint8_t* src = nullptr;
    };

    // Checks everything about an accessor that copying relies on, but allocates and copies
    // nothing. This lets LoadPrimitive compare the counts of all attributes before it sizes the
    // vertex array.
    Source Resolve(std::int32_t index, std::size_t readerElementSize)
    {
        Range r = ReadRange(index, true);
        std::size_t size = ElementSize(r.componentType, r.accessor->Get("type").AsString());
        // An element wider than its destination would overwrite what follows it. Narrower ones are
        // accepted, and CopyElements fills the rest with zeros: a 12-byte VEC3 may be read into a
        // 16-byte Vec4, but not into a 4-byte float.
        if (size > readerElementSize) {
            Fail("accessor <" + std::to_string(index) + "> has " + std::to_string(size) +
                 "-byte elements, more than the " + std::to_string(readerElementSize) + " bytes they are read into");
        }
        Source source;
        source.count = static_cast<std::size_t>(r.count);
        source.size = size;
        if (size == 0) {
            // Not copied: count zero elements, bounded like one-byte elements would be.
            if (r.count > static_cast<std::int64_t>(bin_.size())) {
                Fail("accessor <" + std::to_string(index) + "> count is larger than the binary chunk");
            }
            return source;
        }
        // No stride means that the elements follow each other directly, so the step is the element
        // size: 12 for a float VEC3.
        std::int64_t step = r.stride != 0 ? r.stride : static_cast<std::int64_t>(size);
        CheckInBinary("accessor", index, r.start, step, r.count, static_cast<std::int64_t>(size));
        source.step = static_cast<std::size_t>(step);
        // For an empty accessor the start was not compared with the chunk, so no pointer is made
        // from it.
        if (source.count != 0) {
            source.src = bin_.data() + r.start;
        }
        return source;
    }

    // Copies the raw bytes of the first n elements to the start of fields fieldSize bytes wide,
    // dstStride bytes apart; the rest of each field becomes zero. No conversion.
    static void CopyElements(const Source& source, std::size_t n, std::uint8_t* dst, std::size_t dstStride,
                             std::size_t fieldSize)
    {
        // With no elements, src and dst may both be null, which memcpy and memset do not accept
        // even for a length of 0.
        if (n == 0) {
            return;
        }
        // Source and destination are both gapless and equally wide, so the whole block can be
        // copied at once. Vertex fields usually miss this path, since their destination step is
        // the size of the whole vertex.
        if (source.size == fieldSize && source.step == fieldSize && dstStride == fieldSize) {
            std::memcpy(dst, source.src, n * fieldSize);
            return;
        }
        // Clears only the tail that the copy below does not write: for a VEC3 in a 16-byte field,
        // bytes 12 to 15. With a source size of 0 the tail is the whole field.
        if (source.size < fieldSize) {
            for (std::size_t e = 0; e < n; ++e) {
                std::memset(dst + dstStride * e + source.size, 0, fieldSize - source.size);
            }
        }
        // Fixed sizes let the compiler turn each copy into a few moves.
        switch (source.size) {
        // The fields are already zero from the loop above, and src is null here, so nothing may be
        // read from it.
        case 0: return;
        case 4: return CopyStrided<4>(source, n, dst, dstStride);
        case 8: return CopyStrided<8>(source, n, dst, dstStride);
        case 12: return CopyStrided<12>(source, n, dst, dstStride);
        case 16: return CopyStrided<16>(source, n, dst, dstStride);
        case 64: return CopyStrided<64>(source, n, dst, dstStride);
        default:
            for (std::size_t e = 0; e < n; ++e) {
                std::memcpy(dst + dstStride * e, source.src + source.step * e, source.size);
            }
        }
    }

    // Size must equal source.size; the switch in CopyElements sees to that. Copying with memcpy
    // also means that src need not be aligned for floats, as offsets in the file may put it at any
    // byte.
    template <std::size_t Size>
    static void CopyStrided(const Source& source, std::size_t n, std::uint8_t* dst, std::size_t dstStride)
    {
        const std::uint8_t* src = source.src;
        for (std::size_t e = 0; e < n; ++e, src += source.step, dst += dstStride) {
            std::memcpy(dst, src, Size);
        }
    }

    // A fresh array with one element of T per accessor element.
    template <typename T>
    void ReadAccessor(std::int32_t index, std::vector<T>& out)
    {
        // The elements are filled by writing raw bytes over them, which is defined only for
        // trivially copyable types.
        static_assert(std::is_trivially_copyable_v<T>);
        // The order matters: Resolve bounds the count, Spend charges the memory, and only then
        // does resize allocate it. A bad count thus fails with a message instead of a huge
        // allocation.
        Source source = Resolve(index, sizeof(T));
        Spend(source.count * sizeof(T));
        out.resize(source.count);
        CopyElements(source, source.count, reinterpret_cast<std::uint8_t*>(out.data()), sizeof(T), sizeof(T));
    }

    // Unsigned 16-bit indices are widened, 32-bit copied; other types give zero entries when new.
    void ReadIndices(std::int32_t index, std::vector<std::uint32_t>& out)
    {
        Range r = ReadRange(index, false);
        // The size also serves as the step between indices. 0 marks a component type that is not
        // read.
        std::int64_t size = r.componentType == kComponentUnsignedShort ? 2
                            : r.componentType == kComponentUnsignedInt ? 4
                                                                        : 0;
        // Such a type has no bytes to check against the chunk, yet its count still sizes the
        // output, so the count itself is bounded as if each index took one byte.
        if (size == 0 && r.count > static_cast<std::int64_t>(bin_.size())) {
            Fail("index accessor <" + std::to_string(index) + "> count is larger than the binary chunk");
        }
        // A size of 0 is passed with a count of 0, which skips the range check; the count was
        // bounded just above.
        CheckInBinary("index accessor", index, r.start, size, size == 0 ? 0 : r.count, size);
        Spend(r.count * sizeof(std::uint32_t));
        out.resize(static_cast<std::size_t>(r.count));
        // Returns before a pointer is made: with no indices the start is unchecked, and with size
        // 0 there is nothing to read.
        if (out.empty() || size == 0) {
            return;
        }
        const std::uint8_t* src = bin_.data() + r.start;
        if (r.componentType == kComponentUnsignedShort) {
            for (std::size_t i = 0; i < out.size(); ++i) {
                // The low byte comes first: the bytes 34 12 give 0x1234, or 4660. Putting it
                // together bytewise needs no alignment of src.
                out[i] = static_cast<std::uint32_t>(src[2 * i] | (src[2 * i + 1] << 8));
            }
        } else {
            // Copies the file's little-endian words as they are, so this relies on a little-endian
            // host, as the float copies in CopyElements do.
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
        // The image is checked as one element of length bytes. With a count of 1 the step drops
        // out, and the end is simply the start plus length.
        CheckInBinary("image", index, imageOffset + viewOffset, length, 1, length);
        Spend(static_cast<std::uint64_t>(length));
        if (length == 0) {
            out.clear();
            return;
        }
        const std::uint8_t* src = bin_.data() + imageOffset + viewOffset;
        // Copies the still encoded image bytes, so the result does not depend on the file's buffer
        // staying alive.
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
        // ReadFloats leaves its target alone when the key is absent, so a node without one of
        // these keeps the value GltfNode starts with.
        ReadFloats(object, "rotation", node.rotation);
        ReadFloats(object, "scale", node.scale);
        ReadFloats(object, "translation", node.translation);
        // Skin and lighter levels are read only for a node that has a mesh; on other nodes they
        // are ignored.
        if (object.Contains("mesh")) {
            node.mesh = object.Get("mesh").AsInt();
            if (object.Contains("skin")) {
                node.skin = object.Get("skin").AsInt();
            }
            LoadLevels(object, node);
        }
        return node;
    }

    // Lighter meshes named in the node's extras. Extras are free-form, so a node without an
    // object there or without "levels" has none; a "levels" list that is there must be sound:
    // each entry an existing mesh with an error that is a number not below zero, errors not
    // decreasing along the list.
    void LoadLevels(const JSONObject& object, GltfNode& node) const
    {
        if (!object.Contains("extras") || !object.Get("extras").IsObject()) {
            return;
        }
        const JSONObject& extras = object.Get("extras").AsObject();
        if (!extras.Contains("levels")) {
            return;
        }
        // Taken from the document and not from the model, because Load() reads the nodes before
        // the meshes.
        const std::size_t meshCount = root_.Get("meshes").AsArray().Size();
        const std::string where = "node <" + std::to_string(node.index) + "> level <";
        for (const JSONValue& value : extras.Get("levels").AsArray().Elements()) {
            const JSONObject& entry = value.AsObject();
            GltfLevel level;
            level.mesh = entry.Get("mesh").AsInt();
            level.error = Float(entry.Get("error"));
            // The entry is not in the list yet, so the current size is its own index: the first
            // entry is reported as level <0>.
            const std::string which = where + std::to_string(node.levels.size()) + ">";
            // The sign is tested first, since a negative number cast to size_t would no longer
            // show as negative in the message's terms or the comparison's.
            if (level.mesh < 0 || static_cast<std::size_t>(level.mesh) >= meshCount) {
                Fail(which + " names mesh <" + std::to_string(level.mesh) + "> of " + std::to_string(meshCount));
            }
            // Written as !(error >= 0) so that NaN is caught too, because every ordered comparison
            // with NaN is false. Equal neighbours pass: 0.5, 0.5, 2 is accepted, while 0.5, 0.2
            // fails at level <1>.
            if (!(level.error >= 0.0f) || !std::isfinite(level.error) ||
                (!node.levels.empty() && level.error < node.levels.back().error)) {
                Fail(which + " has error <" + std::to_string(level.error) +
                     ">: not a number at least the previous level's");
            }
            node.levels.push_back(level);
        }
    }

    // N comes from the target array, so the target decides how many numbers are read. Further
    // numbers in the document are ignored.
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

    // Works in three steps: resolve all attributes, compare their counts with the number of
    // positions, then allocate and fill the vertices. The checks must come before the copying,
    // because each copy reads as many elements as there are positions, whatever the attribute's
    // own count is.
    void LoadPrimitive(std::int32_t meshIndex, const JSONObject& primitive, GltfMesh& mesh)
    {
        if (!primitive.Get("attributes").IsObject()) {
            throw std::runtime_error("Failed to load model, found mesh with primitives without attributes");
        }
        const JSONObject& attributes = primitive.Get("attributes").AsObject();
        // Every attribute present is read (and checked), used or not.
        Source positions = ResolveAttribute(attributes, "POSITION", sizeof(GltfVertex::position));
        // The limit given for each attribute is the width of its field in GltfVertex, so a change
        // to that struct carries over to the check in Resolve and to the copies below.
        Source normals = ResolveAttribute(attributes, "NORMAL", sizeof(GltfVertex::normal));
        Source texcoords = ResolveAttribute(attributes, "TEXCOORD_0", sizeof(GltfVertex::texcoord));
        Source joints = ResolveAttribute(attributes, "JOINTS_0", sizeof(GltfVertex::joints));
        Source weights = ResolveAttribute(attributes, "WEIGHTS_0", sizeof(GltfVertex::weights));
        // A primitive without an integer material leaves the value set so far.
        if (primitive.Contains("material") && primitive.Get("material").IsInt()) {
            mesh.material = primitive.Get("material").AsInt();
        }

        // Empty arrays leave their fields alone (normals, texture coordinates) or zero them
        // (joints and weights, decided by the joints alone).
        const std::size_t n = positions.count;
        CheckAttribute(meshIndex, "NORMAL", normals.count, n, normals.count == 0);
        CheckAttribute(meshIndex, "TEXCOORD_0", texcoords.count, n, texcoords.count == 0);
        CheckAttribute(meshIndex, "JOINTS_0", joints.count, n, joints.count == 0);
        // Weights are read whenever joints are present, so they must be there too.
        CheckAttribute(meshIndex, "WEIGHTS_0", weights.count, n, joints.count == 0);
        // Charged at the size of the full vertex, since absent attributes take up room as well.
        Spend(n * sizeof(GltfVertex));
        mesh.vertices.resize(n);
        // The fields are written through a byte pointer: each copy starts at the field's offset in
        // the first vertex and moves on by sizeof(GltfVertex).
        auto* base = reinterpret_cast<std::uint8_t*>(mesh.vertices.data());
        auto field = [&](const Source& source, std::size_t offset, std::size_t size) {
            // Without positions there are no vertices, and no field to point into.
            if (n == 0)
                return;
            // Copies n elements, the number of positions; anything an attribute holds beyond that
            // is left out.
            CopyElements(source, n, base + offset, sizeof(GltfVertex), size);
        };
        field(positions, offsetof(GltfVertex, position), sizeof(GltfVertex::position));
        if (normals.count != 0) {
            field(normals, offsetof(GltfVertex, normal), sizeof(GltfVertex::normal));
        }
        if (texcoords.count != 0) {
            field(texcoords, offsetof(GltfVertex, texcoord), sizeof(GltfVertex::texcoord));
        }
        if (joints.count != 0) {
            field(joints, offsetof(GltfVertex, joints), sizeof(GltfVertex::joints));
            field(weights, offsetof(GltfVertex, weights), sizeof(GltfVertex::weights));
        } else {
            // resize() keeps elements that are already there, so after an earlier primitive with
            // joints these fields could still hold its values.
            for (GltfVertex& vertex : mesh.vertices) {
                vertex.joints = {};
                vertex.weights = {};
            }
        }
        if (primitive.Contains("indices")) {
            ReadIndices(primitive.Get("indices").AsInt(), mesh.indices);
        }
    }

    // An absent attribute is an empty source.
    Source ResolveAttribute(const JSONObject& attributes, std::string_view name, std::size_t readerElementSize)
    {
        if (!attributes.Contains(name)) {
            return {};
        }
        return Resolve(attributes.Get(name).AsInt(), readerElementSize);
    }

    void CheckAttribute(std::int32_t meshIndex, const char* name, std::size_t have, std::size_t need,
                        bool unused) const
    {
        // Too few values would make the copy read past the checked range; more are fine. For 100
        // positions, 90 normals fail, while 120 pass and the last 20 are not used. Without
        // positions the need is 0, so this cannot fail.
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
        // Without this key the matrix list stays empty, so code that uses a skin cannot count on
        // one matrix per joint.
        if (object.Contains("inverseBindMatrices")) {
            ReadAccessor(object.Get("inverseBindMatrices").AsInt(), skin.inverseBindMatrices);
        }
        return skin;
    }

    // The base colour texture index is used directly as an index into "images".
    GltfMaterial LoadMaterial(const JSONObject& object)
    {
        GltfMaterial material;
        // A material without these keys is still returned, with no image bytes, so that material
        // numbers keep matching the document.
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

        // Both lists are indexed by sampler number and filled before any channel is read. Several
        // channels may name the same sampler, and its data is then decoded once.
        std::vector<std::vector<float>> times(samplers.Size());
        std::vector<std::vector<Vec4>> values(samplers.Size());
        for (std::size_t s = 0; s < samplers.Size(); ++s) {
            const JSONObject& sampler = samplers.At(s).AsObject();
            // The target element is a float, so Resolve rejects key times wider than 4 bytes.
            ReadAccessor(sampler.Get("input").AsInt(), times[s]);
            ReadAccessor(sampler.Get("output").AsInt(), values[s]); // VEC3 leaves the fourth float 0
        }
        for (std::size_t c = 0; c < channels.Size(); ++c) {
            animation.channels.push_back(LoadChannel(animation.name, c, channels.At(c).AsObject(), times, values));
        }
        return animation;
    }

    // Joins one sampler's key times and values into keyframes for one property of one node. times
    // and values must have equal length, one entry per sampler, because only times is used to
    // check the sampler number.
    GltfChannel LoadChannel(const std::string& animationName, std::size_t c, const JSONObject& object,
                            const std::vector<std::vector<float>>& times, const std::vector<std::vector<Vec4>>& values)
    {
        std::int32_t k = object.Get("sampler").AsInt();
        const JSONObject& target = object.Get("target").AsObject();
        GltfChannel channel;
        channel.node = target.Get("node").AsInt();
        const std::string& path = target.Get("path").AsString();
        std::string where = "animation <" + animationName + "> channel <" + std::to_string(c) + ">";
        // Checked here because times[k] and values[k] below are plain vector accesses without a
        // bounds check.
        if (k < 0 || static_cast<std::size_t>(k) >= times.size()) {
            Fail(where + " names sampler <" + std::to_string(k) + "> of " + std::to_string(times.size()));
        }
        GltfChannelKind kind = path == "rotation"      ? GltfChannelKind::Rotation
                               : path == "translation" ? GltfChannelKind::Translation
                               : path == "scale"       ? GltfChannelKind::Scale
                                                       : GltfChannelKind::None;
        const std::vector<float>& keyTimes = times[k];
        const std::vector<Vec4>& keyValues = values[k];
        // A path other than the three above, or a sampler without key times, is not an error: the
        // channel comes back with its node set and no keyframes, so channel numbers stay in step
        // with the document.
        if (kind == GltfChannelKind::None || keyTimes.empty()) {
            return channel;
        }
        // Each key time takes the value at the same position, so there must be at least as many
        // values; surplus ones are not read.
        if (keyValues.size() < keyTimes.size()) {
            Fail(where + " has " + std::to_string(keyValues.size()) + " output values for " +
                 std::to_string(keyTimes.size()) + " key times");
        }
        // The sampler arrays were charged when they were read. Keyframes are a further copy, made
        // for each channel, and are charged on their own.
        Spend(keyTimes.size() * sizeof(GltfKeyframe));
        channel.kind = kind;
        channel.keyframes.reserve(keyTimes.size());
        for (std::size_t j = 0; j < keyTimes.size(); ++j) {
            GltfKeyframe& key = channel.keyframes.emplace_back();
            const Vec4& w = keyValues[j];
            key.time = keyTimes[j];
            // Only the field that matches the channel's kind is filled. Translation and scale take
            // three floats and drop the fourth; rotation takes all four.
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

    // The path and the document are held by reference and the chunk as a view: the caller must
    // keep all three alive until Load() returns.
    const std::string& path_;
    const JSONObject& root_;
    std::span<const std::uint8_t> bin_; // the binary chunk, inside the file's bytes
    std::uint64_t decoded_ = 0;
};

// Reads nodes, meshes, skins, materials and animations in turn, each under its position in the
// document's list, apart from animations, which go by name. Nodes refer to meshes and skins by
// number only, so they can be read first.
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
    // Skins, materials and animations may be missing from the document; their maps in the model
    // then stay empty.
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
            // The key is a copy, because the animation itself is moved in the same call and keeps
            // its own name.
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
    // Returns the exception instead of throwing it, so that each check reads as a throw and the
    // compiler sees that control ends there.
    auto fail = [&](const std::string& reason) {
        return std::runtime_error("Failed to load model <" + path + ">: " + reason);
    };
    // 20 bytes are the 12-byte file header plus the 8-byte header of the first chunk. Once this
    // holds, the magic and the reads up to the JSON chunk's type cannot run past the end.
    if (bytes.size() < 20) {
        throw fail("file too small to be valid");
    }
    if (std::memcmp(bytes.data(), "glTF", 4) != 0) {
        throw fail("incorrect magic");
    }
    ByteReader reader(bytes);
    // Skips the magic and the version, 4 bytes each, to reach the total length.
    reader.Seek(8);
    std::uint32_t totalLength = reader.ReadU32();
    // The total length from the header is only printed. The checks below use the number of bytes
    // really at hand.
    std::printf("Loading model <%s>, size: <%u>\n", path.c_str(), totalLength);

    std::uint32_t jsonLength = reader.ReadU32();
    if (reader.ReadU32() != kChunkJson) {
        throw fail("not a json chunk at 0");
    }
    // Tested before reading so that the error names the model and the chunk, and not just an
    // offset in the reader.
    if (!reader.Has(jsonLength)) {
        throw fail("json chunk of " + std::to_string(jsonLength) + " bytes runs past the end of the file");
    }
    JSONValue root = Tavic::JSONParser::Parse(reader.ReadText(jsonLength));
    if (!root.IsObject()) {
        throw fail("json chunk not a json object");
    }

    // The binary chunk is required: a file that ends after its JSON chunk fails here. The 8 bytes
    // are the chunk's length and type.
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
    // The bytes stay where they are and the loader only views them. path, root and bytes all
    // outlive this temporary loader, which is done when Load() returns.
    return Loader(path, root.AsObject(), {reinterpret_cast<const std::uint8_t*>(bin.data()), bin.size()}).Load();
}

std::unique_ptr<GltfModel> LoadGltfModel(std::string path, const AssetManager& assets)
{
    // This buffer lives only until the function returns, which is enough because accessor and
    // image data are copied into the model's own vectors.
    std::vector<std::uint8_t> bytes = assets.LoadAsset(path);
    return LoadGltfModel(path, bytes);
}

} // namespace Dravo
