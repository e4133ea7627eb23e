// The generated models as the client's loader sees them: sizes, skins the palette can
// hold, and clips that pose every joint (the renderer ignores node transforms, so a
// joint without a translation key would collapse to the origin).
//
// Sections: helpers that read a model's accessors, the structural rules of glTF, unit sizes,
// skins and clips, the map and its scenery.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "assets/AssetManager.h"
#include "gltf/GltfLoader.h"
#include "json/JSONParser.h"
#include "support/GameArchives.h"

using namespace Dravo;

namespace {

using Matrix = std::array<float, 16>; // row-major, row-vector convention

// Entry r * 4 + c is row r times column c. With row vectors the left factor acts first: v ×
// Multiply(a, b) moves v by a and then by b, so a child's local matrix goes on the left and its
// parent's global on the right.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    // Starts at zero because the loops below add into each element.
    Matrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    return out;
}

// Rotation by the quaternion, then translation, for row vectors (a zero quaternion is
// the identity here as in the renderer's formula).
Matrix Affine(const std::array<float, 4>& q, const std::array<float, 3>& t)
{
    // The quaternion is stored as x, y, z, w. Each of the first three rows is the image of one
    // axis: for a quarter turn about y, q = (0, 0.7071, 0, 0.7071), row 0 comes out as (0, 0, -1),
    // so +x turns to -z. The translation sits in elements 12 to 14.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
            2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
            2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
            t[0],                    t[1],                    t[2],                    1};
}

// The bounds start inverted so that the first vertex replaces both; a model with no vertices keeps
// maxY at -1e9 and fails the height checks.
struct Loaded {
    std::unique_ptr<GltfModel> model;
    float minY = 1e9f, maxY = -1e9f;
};

// Mounts just the one archive, so the model and whatever it needs must be found there. The asset
// manager ends with this call while the returned model lives on.
Loaded Load(const char* archive, const char* path)
{
    AssetManager assets;
    Testing::MountGameArchives(assets, {archive});
    // gtest allows one stdout capture at a time, so this one has to be ended below before the next
    // Load begins.
    testing::internal::CaptureStdout(); // the loader's progress lines
    Loaded loaded{LoadGltfModel(path, assets)};
    testing::internal::GetCapturedStdout();
    // Measures the stored vertex positions, with no node transform or clip applied.
    for (const auto& [index, mesh] : loaded.model->meshes) {
        for (const GltfVertex& v : mesh.vertices) {
            loaded.minY = std::min(loaded.minY, v.position[1]);
            loaded.maxY = std::max(loaded.maxY, v.position[1]);
        }
    }
    return loaded;
}

// Archive to mount and path inside it, for the structural test. Sizes and clips are checked from a
// separate table in UnitsHaveTheirSizesSkinsAndClips, so a new unit needs a row in both.
const char* const kModels[][2] = {
    {"Maps/Map1.pak", "Maps/map1\\map1.glb"},
    {"Persons/ChessPerson.pak", "Persons/ChessPerson\\chess_person.glb"},
    {"Buildings/Tower.pak", "Buildings/Tower\\tower.glb"},
    {"Persons/ChessPerson.pak", "Persons/ChessPerson\\missile.glb"},
    {"Persons/Minion.pak", "Persons/Minion\\minion.glb"},
    {"Persons/ChessPerson.pak", "Persons/Archer\\archer.glb"},
    {"Persons/ChessPerson.pak", "Persons/Archer\\arrow.glb"},
    {"Persons/ChessPerson.pak", "Persons/Mage\\mage.glb"},
    {"Persons/ChessPerson.pak", "Persons/Mage\\bolt.glb"},
    {"Persons/ChessPerson.pak", "Persons/Brute\\brute.glb"},
};

// Reads four bytes, lowest first, so 2, 0, 0, 0 gives 2. The top byte is widened to unsigned
// before the shift, since a value of 0x80 or more would not fit a signed int. The caller must make
// sure that at + 3 is inside the vector.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

// Reads a file's JSON and binary chunks and checks them against the rules of glTF 2.0
// that matter for drawing; every failure is reported through gtest.
class GltfChecker {
public:
    // Checks the container from the outside in: header, chunk lengths, then the buffer and its
    // views, each step relying on the one before. An ASSERT here leaves only this method, so the
    // caller has to ask HasFatalFailure before it uses root or bin.
    void Open(const std::vector<uint8_t>& bytes)
    {
        // 28 bytes are the least a file with both chunks can have: a 12-byte header and two 8-byte
        // chunk headers.
        EXPECT_GE(bytes.size(), 28u);
        if (bytes.size() < 28)
            return;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "glTF");
        EXPECT_EQ(U32(bytes, 4), 2u);
        EXPECT_EQ(U32(bytes, 8), bytes.size());
        // The JSON chunk's length is at byte 12, its type at 16 and its text starts at 20.
        const size_t jsonLength = U32(bytes, 12);
        // The chunk type is the text "JSON" read as a little-endian number; the binary chunk's
        // type below is "BIN" and a zero byte.
        EXPECT_EQ(U32(bytes, 16), 0x4E4F534Au);
        EXPECT_EQ(jsonLength % 4, 0u);
        // Fatal, because the binary chunk's header is read at an offset that depends on
        // jsonLength.
        ASSERT_LE(20 + jsonLength + 8, bytes.size());
        const size_t binLength = U32(bytes, 20 + jsonLength);
        EXPECT_EQ(U32(bytes, 24 + jsonLength), 0x004E4942u);
        EXPECT_EQ(binLength % 4, 0u);
        // The two chunks must fill the file exactly: with 100 bytes of JSON and 40 of binary data
        // it has 168 bytes. A third chunk or trailing bytes fail here.
        ASSERT_EQ(28 + jsonLength + binLength, bytes.size());
        root = Tavic::JSONParser::Parse(std::string_view(reinterpret_cast<const char*>(&bytes[20]), jsonLength));
        // Only the chunk's content is kept, so the offsets of buffer views index bin directly.
        bin.assign(bytes.begin() + std::ptrdiff_t(28 + jsonLength), bytes.end());
        const Tavic::JSONArray& buffers = Array("buffers");
        ASSERT_EQ(buffers.Size(), 1u);
        const size_t bufferLength = size_t(buffers.At(0).AsObject().Get("byteLength").AsInt());
        // The chunk is padded to a multiple of 4, so the buffer may be up to 3 bytes shorter: 37
        // bytes in a chunk of 40 pass, 36 do not. The first comparison comes first because the
        // unsigned subtraction would wrap if the buffer were the longer one.
        EXPECT_TRUE(bufferLength <= bin.size() && bin.size() - bufferLength < 4) << "buffer length " << bufferLength;
        const Tavic::JSONArray& views = Array("bufferViews");
        for (size_t i = 0; i < views.Size(); ++i) {
            const Tavic::JSONObject& view = views.At(i).AsObject();
            EXPECT_EQ(view.Get("buffer").AsInt(), 0);
            // glTF lets byteOffset be left out, meaning 0, but requires byteLength.
            const int64_t offset = Int(view, "byteOffset", 0), length = view.Get("byteLength").AsInt();
            EXPECT_TRUE(offset >= 0 && length > 0 && size_t(offset + length) <= bufferLength) << "buffer view " << i;
        }
    }

    // Looks up one of the file's top-level arrays. The reference is used while root stays as it
    // is, so Open must not run again on the same checker in the meantime.
    const Tavic::JSONArray& Array(const char* key) const { return root.AsObject().Get(key).AsArray(); }
    // For indices that come from the file itself. A bad one throws with the array's name and the
    // index, which gtest reports as a failure of the test, instead of reading past the array. The
    // index stays signed so that a negative one is caught before the cast.
    const Tavic::JSONObject& At(const char* key, int64_t index) const
    {
        const Tavic::JSONArray& array = Array(key);
        if (index < 0 || size_t(index) >= array.Size())
            throw std::out_of_range(std::string(key) + " index " + std::to_string(index));
        return array.At(size_t(index)).AsObject();
    }
    // For optional properties, where glTF defines the value that holds when the key is absent.
    static int64_t Int(const Tavic::JSONObject& object, const char* key, int64_t fallback)
    {
        return object.Contains(key) ? object.Get(key).AsInt() : fallback;
    }

    // The accessor's components as doubles, element after element, after checking that
    // it has the expected kind and lies inside its buffer view; min and max, when given,
    // must be the data's bounds.
    std::vector<double> Read(int64_t index, int componentType, const std::string& type)
    {
        SCOPED_TRACE("accessor " + std::to_string(index));
        const Tavic::JSONObject& accessor = At("accessors", index);
        EXPECT_EQ(accessor.Get("componentType").AsInt(), componentType);
        EXPECT_EQ(accessor.Get("type").AsString(), type);
        const std::map<std::string, size_t> widths{{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT4", 16}};
        // A type that is not in the table throws here, which ends the test.
        const size_t components = widths.at(type);
        // glTF's component types: 5121 is an unsigned byte, 5123 an unsigned short, and 5125
        // (unsigned int) and 5126 (float) take four bytes.
        const size_t componentSize = componentType == 5121 ? 1 : componentType == 5123 ? 2 : 4;
        const Tavic::JSONObject& view = At("bufferViews", accessor.Get("bufferView").AsInt());
        const size_t count = size_t(accessor.Get("count").AsInt());
        const size_t element = components * componentSize;
        // Without a byteStride the elements are packed tightly, so the stride is the size of one
        // element.
        const size_t stride = size_t(Int(view, "byteStride", int64_t(element)));
        const size_t start = size_t(Int(view, "byteOffset", 0) + Int(accessor, "byteOffset", 0));
        EXPECT_GE(stride, element);
        EXPECT_EQ(start % componentSize, 0u);
        EXPECT_GT(count, 0u);
        // The last element needs only its own bytes, not a whole stride. Three VEC3 floats with a
        // stride of 32 from offset 0 end at 2 × 32 + 12 = 76, not at 96.
        const size_t end = start + stride * (count - 1) + element;
        const size_t viewEnd = size_t(Int(view, "byteOffset", 0) + view.Get("byteLength").AsInt());
        EXPECT_LE(end, viewEnd);
        // The EXPECT above only reports; this return is what keeps the loop below from reading
        // past the data. The caller gets an empty list.
        if (end > viewEnd || end > bin.size())
            return {};
        std::vector<double> values;
        for (size_t e = 0; e < count; ++e) {
            for (size_t c = 0; c < components; ++c) {
                const uint8_t* p = &bin[start + e * stride + c * componentSize];
                // Copied byte by byte because the vector's bytes are not float objects and cannot
                // be read through a float pointer.
                if (componentType == 5126) {
                    float f;
                    std::memcpy(&f, p, 4);
                    values.push_back(f);
                } else {
                    // Bytes, shorts and 32-bit integers all fit a double exactly. U32 takes an
                    // offset, so the pointer is turned back into one.
                    values.push_back(componentType == 5121 ? p[0] : componentType == 5123 ? p[0] | p[1] << 8 : U32(bin, size_t(p - bin.data())));
                }
            }
        }
        // Both bounds share one loop: the second letter, 'i' or 'a', tells min from max and picks
        // the comparison.
        for (const char* bound : {"min", "max"}) {
            if (!accessor.Contains(bound))
                continue;
            const Tavic::JSONArray& limits = accessor.Get(bound).AsArray();
            EXPECT_EQ(limits.Size(), components);
            for (size_t c = 0; c < components && c < limits.Size(); ++c) {
                double extreme = values[c];
                for (size_t e = 0; e < count; ++e)
                    extreme = bound[1] == 'i' ? std::min(extreme, values[e * components + c]) : std::max(extreme, values[e * components + c]);
                // Compared as floats because the JSON holds a decimal: 0.1 parsed as a double
                // differs from the stored float 0.1 widened to double, but both narrow to the same
                // float.
                EXPECT_EQ(float(limits.At(c).AsNumber()), float(extreme)) << bound << " of component " << c;
            }
        }
        return values;
    }

    Tavic::JSONValue root;
    // The binary chunk's content, including any padding at its end.
    std::vector<uint8_t> bin;
};

// Column-major 4 × 4 matrices as glTF stores them.
using ColumnMatrix = std::array<double, 16>;

// Element (row, column) is at column * 4 + row, and the right factor acts first on a column
// vector. That is the reverse of Multiply above, so here the parent goes on the left.
ColumnMatrix Product(const ColumnMatrix& a, const ColumnMatrix& b)
{
    ColumnMatrix out{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                out[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return out;
}

// The node's local transform T × R × S from its translation, rotation and scale.
ColumnMatrix LocalTransform(const Tavic::JSONObject& node)
{
    // The fallback is taken by value and replaced as a whole when the node has the key.
    // Translation, rotation and scale are the only transform properties read, so a node that gave
    // a matrix instead would count as unmoved.
    auto values = [&node](const char* key, std::vector<double> fallback) {
        if (node.Contains(key)) {
            fallback.clear();
            for (const Tavic::JSONValue& v : node.Get(key).AsArray().Elements())
                fallback.push_back(v.AsNumber());
        }
        return fallback;
    };
    const std::vector<double> t = values("translation", {0, 0, 0}), q = values("rotation", {0, 0, 0, 1});
    const std::vector<double> s = values("scale", {1, 1, 1});
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // Each printed row is one column of the matrix, so a scale factor multiplies a whole row of
    // this list. With a scale of 1 the sixteen numbers are laid out just as in Affine.
    return {(1 - 2 * (y * y + z * z)) * s[0], (2 * (x * y + z * w)) * s[0],     (2 * (x * z - y * w)) * s[0],     0,
            (2 * (x * y - z * w)) * s[1],     (1 - 2 * (x * x + z * z)) * s[1], (2 * (y * z + x * w)) * s[1],     0,
            (2 * (x * z + y * w)) * s[2],     (2 * (y * z - x * w)) * s[2],     (1 - 2 * (x * x + y * y)) * s[2], 0,
            t[0],                             t[1],                             t[2],                             1};
}

} // namespace

// Every model keeps the structural rules of glTF 2.0 that a loader relies on: chunk and
// buffer view ranges, accessors inside their views with exact bounds, indices below the
// vertex count, joints below the skin's joint count, weights summing to 1, inverse bind
// matrices that invert the bind pose, a node tree, and clips with ascending key times.
TEST(GameModels, FilesKeepTheStructuralRulesOfGltf)
{
    for (const auto& [archive, path] : kModels) {
        SCOPED_TRACE(path);
        AssetManager assets;
        Testing::MountGameArchives(assets, {archive});
        GltfChecker file;
        file.Open(assets.LoadAsset(path));
        // An ASSERT in Open does not end this test, and the steps below need the parsed root.
        if (testing::Test::HasFatalFailure())
            continue;

        // Nodes form a forest: children exist and have one parent each.
        const Tavic::JSONArray& nodes = file.Array("nodes");
        // -1 marks a node that no other node lists as its child, that is, a root.
        std::vector<int> parent(nodes.Size(), -1);
        for (size_t n = 0; n < nodes.Size(); ++n) {
            const Tavic::JSONObject& node = nodes.At(n).AsObject();
            if (!node.Contains("children"))
                continue;
            for (const Tavic::JSONValue& child : node.Get("children").AsArray().Elements()) {
                // Fatal, since the child's number indexes parent on the next lines.
                ASSERT_TRUE(child.AsInt() >= 0 && size_t(child.AsInt()) < nodes.Size());
                EXPECT_EQ(parent[size_t(child.AsInt())], -1) << "node " << child.AsInt() << " has two parents";
                parent[size_t(child.AsInt())] = int(n);
            }
        }
        std::vector<ColumnMatrix> global(nodes.Size());
        for (size_t n = 0; n < nodes.Size(); ++n) {
            global[n] = LocalTransform(nodes.At(n).AsObject());
            // Walks up from the node and puts each ancestor's transform on the left: a child at
            // height 50 under a root at 100 ends at 150. The chain is rebuilt for each node
            // because a parent may be listed after its child. The depth limit ends the walk if the
            // children form a loop.
            for (int p = parent[n], depth = 0; p >= 0 && depth < 64; p = parent[size_t(p)], ++depth)
                global[n] = Product(LocalTransform(nodes.At(size_t(p)).AsObject()), global[n]);
        }

        for (size_t n = 0; n < nodes.Size(); ++n) {
            const Tavic::JSONObject& node = nodes.At(n).AsObject();
            if (!node.Contains("mesh"))
                continue;
            SCOPED_TRACE("node " + std::to_string(n));
            const Tavic::JSONArray& primitives = file.At("meshes", node.Get("mesh").AsInt()).Get("primitives").AsArray();
            // The checks below look at primitive 0 alone, so a mesh must not have more.
            ASSERT_EQ(primitives.Size(), 1u);
            const Tavic::JSONObject& primitive = primitives.At(0).AsObject();
            const Tavic::JSONObject& attributes = primitive.Get("attributes").AsObject();
            const std::vector<double> positions = file.Read(attributes.Get("POSITION").AsInt(), 5126, "VEC3");
            const std::vector<double> normals = file.Read(attributes.Get("NORMAL").AsInt(), 5126, "VEC3");
            const std::vector<double> uvs = file.Read(attributes.Get("TEXCOORD_0").AsInt(), 5126, "VEC2");
            // Three numbers for each position; every other attribute must describe the same number
            // of vertices.
            const size_t vertexCount = positions.size() / 3;
            ASSERT_EQ(normals.size(), vertexCount * 3);
            ASSERT_EQ(uvs.size(), vertexCount * 2);
            for (size_t v = 0; v < vertexCount; ++v)
                EXPECT_NEAR(std::hypot(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]), 1.0, 1e-4) << "normal " << v;

            const Tavic::JSONObject& indexAccessor = file.At("accessors", primitive.Get("indices").AsInt());
            // The type is taken from the accessor and handed back to Read, so the line below is
            // what restricts it: 16-bit or 32-bit indices pass, 8-bit ones do not.
            const int indexType = indexAccessor.Get("componentType").AsInt();
            EXPECT_TRUE(indexType == 5123 || indexType == 5125);
            const std::vector<double> indices = file.Read(primitive.Get("indices").AsInt(), indexType, "SCALAR");
            // The indices are a plain triangle list, three for each triangle.
            EXPECT_EQ(indices.size() % 3, 0u);
            for (double index : indices)
                ASSERT_LT(index, double(vertexCount));

            // The material's base colour index points straight at an embedded PNG image.
            const Tavic::JSONObject& material = file.At("materials", primitive.Get("material").AsInt());
            // In glTF this index names an entry of the textures array, which in turn names an
            // image. Here it is used as the image's index itself, so the generated files must
            // number both alike.
            const int64_t image = material.Get("pbrMetallicRoughness").AsObject().Get("baseColorTexture").AsObject().Get("index").AsInt();
            const Tavic::JSONObject& view = file.At("bufferViews", file.At("images", image).Get("bufferView").AsInt());
            ASSERT_GE(view.Get("byteLength").AsInt(), 8);
            // A PNG file starts with an eight-byte signature whose bytes 1 to 3 are the letters;
            // byte 0 is not a letter and is skipped.
            EXPECT_EQ(std::string(file.bin.begin() + view.Get("byteOffset").AsInt() + 1, file.bin.begin() + view.Get("byteOffset").AsInt() + 4), "PNG");

            if (!node.Contains("skin")) {
                // A mesh drawn without a skin must not carry joint numbers, as there would be no
                // joint list for them to refer to.
                EXPECT_FALSE(attributes.Contains("JOINTS_0"));
                continue;
            }
            const Tavic::JSONObject& skin = file.At("skins", node.Get("skin").AsInt());
            const Tavic::JSONArray& joints = skin.Get("joints").AsArray();
            ASSERT_GT(joints.Size(), 0u);
            // The joint numbers are read as unsigned bytes below, so a vertex can name joints 0 to
            // 255.
            ASSERT_LE(joints.Size(), 256u);
            const std::vector<double> jointIndices = file.Read(attributes.Get("JOINTS_0").AsInt(), 5121, "VEC4");
            const std::vector<double> weights = file.Read(attributes.Get("WEIGHTS_0").AsInt(), 5126, "VEC4");
            ASSERT_EQ(jointIndices.size(), vertexCount * 4);
            ASSERT_EQ(weights.size(), vertexCount * 4);
            for (size_t v = 0; v < vertexCount; ++v) {
                double sum = 0;
                for (size_t k = 0; k < 4; ++k) {
                    // All four slots are checked, also those with weight 0, because a joint number
                    // may be looked up whatever its weight is.
                    ASSERT_LT(jointIndices[4 * v + k], double(joints.Size())) << "vertex " << v;
                    ASSERT_GE(weights[4 * v + k], 0.0) << "vertex " << v;
                    sum += weights[4 * v + k];
                }
                ASSERT_NEAR(sum, 1.0, 1e-5) << "vertex " << v;
            }
            // Inverse bind matrix × the joint's global bind transform = identity.
            const std::vector<double> inverseBind = file.Read(skin.Get("inverseBindMatrices").AsInt(), 5126, "MAT4");
            ASSERT_EQ(inverseBind.size(), joints.Size() * 16);
            for (size_t j = 0; j < joints.Size(); ++j) {
                const int64_t jointNode = joints.At(j).AsInt();
                ASSERT_TRUE(jointNode >= 0 && size_t(jointNode) < nodes.Size());
                ColumnMatrix inverse;
                // Copied as they stand, since the file's matrices are column-major like
                // ColumnMatrix.
                std::copy(inverseBind.begin() + std::ptrdiff_t(16 * j), inverseBind.begin() + std::ptrdiff_t(16 * j + 16), inverse.begin());
                const ColumnMatrix product = Product(inverse, global[size_t(jointNode)]);
                // Elements 0, 5, 10 and 15 are the diagonal, hence k % 5. The tolerance leaves
                // room for the rounding of matrices stored as floats.
                for (int k = 0; k < 16; ++k)
                    EXPECT_NEAR(product[k], k % 5 == 0 ? 1.0 : 0.0, 1e-3) << "joint " << j << ", element " << k;
            }
        }

        // Clips: valid samplers and targets, ascending times, one output per key time.
        const Tavic::JSONValue& animations = file.root.AsObject().Get("animations");
        // A model without clips passes this test; which units must have which clips is checked in
        // the next one.
        if (animations.IsNull())
            continue;
        for (const Tavic::JSONValue& animationValue : animations.AsArray().Elements()) {
            const Tavic::JSONObject& animation = animationValue.AsObject();
            SCOPED_TRACE(animation.Get("name").AsString());
            const Tavic::JSONArray& samplers = animation.Get("samplers").AsArray();
            for (const Tavic::JSONValue& channelValue : animation.Get("channels").AsArray().Elements()) {
                const Tavic::JSONObject& channel = channelValue.AsObject();
                const Tavic::JSONObject& target = channel.Get("target").AsObject();
                // A negative node number becomes a huge size_t and fails the same comparison.
                ASSERT_LT(size_t(target.Get("node").AsInt()), nodes.Size());
                const size_t sampler = size_t(channel.Get("sampler").AsInt());
                ASSERT_LT(sampler, samplers.Size());
                const Tavic::JSONObject& s = samplers.At(sampler).AsObject();
                const std::vector<double> times = file.Read(s.Get("input").AsInt(), 5126, "SCALAR");
                // Strictly ascending: two keys at the same time would leave no interval to
                // interpolate over.
                for (size_t k = 1; k < times.size(); ++k)
                    EXPECT_LT(times[k - 1], times[k]);
                const bool rotation = target.Get("path").AsString() == "rotation";
                const std::vector<double> values = file.Read(s.Get("output").AsInt(), 5126, rotation ? "VEC4" : "VEC3");
                // One value for each key. A cubic spline sampler stores three for each key, so it
                // would fail here.
                ASSERT_EQ(values.size(), times.size() * (rotation ? 4 : 3));
                // The loop runs for rotations only. The calls to hypot are nested because it takes
                // at most three arguments and a quaternion has four parts.
                for (size_t k = 0; rotation && k < times.size(); ++k)
                    EXPECT_NEAR(std::hypot(std::hypot(values[4 * k], values[4 * k + 1]), std::hypot(values[4 * k + 2], values[4 * k + 3])),
                                1.0, 1e-4) << "rotation key " << k;
            }
        }
    }
}

TEST(GameModels, UnitsHaveTheirSizesSkinsAndClips)
{
    struct Case {
        const char* archive;
        const char* path;
        float minTop, maxTop; // top of the model in world units
        bool champion;        // knees and elbows, and a cast clip
    };
    // The heights are those of the highest stored vertex. The measured top also scales the
    // tolerances further down, so a taller unit may move more.
    const Case cases[] = {
        {"Persons/ChessPerson.pak", "Persons/ChessPerson\\chess_person.glb", 330, 400, true},
        {"Persons/ChessPerson.pak", "Persons/Archer\\archer.glb", 330, 400, true},
        {"Persons/ChessPerson.pak", "Persons/Mage\\mage.glb", 330, 420, true}, // the hat
        {"Persons/ChessPerson.pak", "Persons/Brute\\brute.glb", 360, 440, true},
        {"Persons/Minion.pak", "Persons/Minion\\minion.glb", 135, 170, false},
        {"Buildings/Tower.pak", "Buildings/Tower\\tower.glb", 570, 630, false},
        {"Persons/ChessPerson.pak", "Persons/ChessPerson\\missile.glb", 150, 200, false},
        {"Persons/ChessPerson.pak", "Persons/Archer\\arrow.glb", 150, 200, false},
        {"Persons/ChessPerson.pak", "Persons/Mage\\bolt.glb", 150, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Loaded loaded = Load(c.archive, c.path);
        const GltfModel& model = *loaded.model;
        EXPECT_GE(loaded.maxY, c.minTop);
        EXPECT_LE(loaded.maxY, c.maxTop);
        EXPECT_GE(loaded.minY, 0.0f);

        // Each unit has a single skin, and mesh 0 is the one checked and posed below.
        ASSERT_EQ(model.skins.size(), 1u);
        const GltfSkin& skin = model.skins.at(0);
        ASSERT_LE(skin.joints.size(), 256u);
        ASSERT_EQ(skin.inverseBindMatrices.size(), skin.joints.size());
        const GltfMesh& mesh = model.meshes.at(0);
        ASSERT_FALSE(model.materials.at(mesh.material).image.empty());
        for (const GltfVertex& v : mesh.vertices) {
            // Only the first joint is checked because the skinning below follows that one alone.
            ASSERT_LT(v.joints[0], skin.joints.size());
            ASSERT_FLOAT_EQ(v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3], 1.0f);
        }

        std::vector<const char*> clipNames = {"idle", "run", "attack1"};
        if (c.champion)
            clipNames.push_back("cast");
        for (const char* clipName : clipNames) {
            SCOPED_TRACE(clipName);
            ASSERT_TRUE(model.animations.count(clipName));
            // Clips are found by name, so the names in the generated files have to match this list
            // exactly.
            const GltfAnimation& clip = model.animations.at(clipName);
            // Pose at time 0: the first key of every channel, rotation and translation.
            std::map<int32_t, std::pair<std::array<float, 4>, std::array<float, 3>>> pose;
            // A node met for the first time gets an entry of zeros. If a channel were missing, its
            // zero quaternion would act as no turn and its zero translation would put the joint on
            // its parent.
            for (const GltfChannel& channel : clip.channels) {
                ASSERT_FALSE(channel.keyframes.empty());
                auto& entry = pose[channel.node];
                if (channel.kind == GltfChannelKind::Rotation)
                    entry.first = channel.keyframes[0].rotation;
                if (channel.kind == GltfChannelKind::Translation)
                    entry.second = channel.keyframes[0].translation;
            }
            // Every joint is keyed in both ways, and the start pose keeps each joint about
            // where the file puts it (a missing or zero translation key would pull it to the
            // origin).
            std::vector<Matrix> global(skin.joints.size());
            // Goes through the joints in order because global[parent] must be filled in before a
            // child uses it.
            for (size_t j = 0; j < skin.joints.size(); ++j) {
                const int32_t node = skin.joints[j];
                int rotationKeys = 0, translationKeys = 0;
                for (const GltfChannel& channel : clip.channels) {
                    rotationKeys += channel.node == node && channel.kind == GltfChannelKind::Rotation;
                    translationKeys += channel.node == node && channel.kind == GltfChannelKind::Translation;
                }
                // Exactly one channel of each kind: with two for the same joint, the last one met
                // would decide the pose above.
                EXPECT_EQ(rotationKeys, 1) << "joint " << j;
                EXPECT_EQ(translationKeys, 1) << "joint " << j;
                // Joints are listed parents first in the generated rigs.
                int parent = -1;
                // Searches only the joints before this one. A joint whose parent is not among them
                // counts as a root, and its local matrix is used as its global.
                for (size_t p = 0; p < j; ++p)
                    for (int32_t child : model.nodes.at(skin.joints[p]).children)
                        if (child == node)
                            parent = int(p);
                const std::array<float, 3>& rest = model.nodes.at(node).translation;
                // The distance allowed is a twentieth of the model's height: 18 units for a top at
                // 360.
                EXPECT_LT(std::hypot(pose[node].second[0] - rest[0], pose[node].second[1] - rest[1], pose[node].second[2] - rest[2]),
                          0.05f * loaded.maxY)
                    << "joint " << j;
                const Matrix local = Affine(pose[node].first, pose[node].second);
                // Row vectors again: the joint's own transform first, then its parent's.
                global[j] = parent < 0 ? local : Multiply(local, global[parent]);
            }
            // Skin every vertex as the renderer does: v × (inverse bind × global).
            float worst = 0;
            for (const GltfVertex& v : mesh.vertices) {
                // The inverse bind matrix takes the vertex into the joint's space and the global
                // one brings it back, so in the bind pose nothing moves. If a joint at height 200
                // collapsed to 0, a vertex at 300 would land at 100; that is 200 off, over the
                // limit of 180 for a top at 360.
                const Matrix skinning = Multiply(skin.inverseBindMatrices[v.joints[0]], global[v.joints[0]]);
                for (int axis = 0; axis < 3; ++axis) {
                    const float moved = v.position[0] * skinning[axis] + v.position[1] * skinning[4 + axis] +
                                        v.position[2] * skinning[8 + axis] + skinning[12 + axis];
                    // The largest shift along any one axis, not the straight distance.
                    worst = std::max(worst, std::fabs(moved - v.position[axis]));
                }
            }
            // A clip may start with bent limbs (a run's elbows), but nothing flies off.
            EXPECT_LT(worst, 0.5f * loaded.maxY);
        }
    }
}

// A champion's rig bends at the knees and elbows: each shin hangs from its thigh and each
// forearm from its upper arm, the run bends the knees and the strike moves the weapon arm; and
// each champion stays about as light to draw as the single champion it grew from (916
// triangles).
TEST(GameModels, ChampionsBendAtKneesAndElbowsAndStayLight)
{
    const char* const champions[] = {"Persons/ChessPerson\\chess_person.glb", "Persons/Archer\\archer.glb",
                                     "Persons/Mage\\mage.glb", "Persons/Brute\\brute.glb"};
    for (const char* path : champions) {
        SCOPED_TRACE(path);
        const Loaded loaded = Load("Persons/ChessPerson.pak", path);
        const GltfModel& model = *loaded.model;
        EXPECT_LE(model.meshes.at(0).indices.size() / 3, 1400u);

        // Later nodes replace earlier ones of the same name, so the limb names below must be
        // unique in a rig.
        std::map<std::string, int32_t> byName;
        for (const auto& [index, node] : model.nodes)
            byName[node.name] = index;
        // Nodes list their children, not their parent, so this searches all of them; -1 means that
        // none has the node as a child.
        const auto parentOf = [&](int32_t node) {
            for (const auto& [index, candidate] : model.nodes)
                for (int32_t child : candidate.children)
                    if (child == node)
                        return index;
            return -1;
        };
        // The largest turn (degrees) of a joint's rotation keys in a clip.
        const auto largestTurn = [&](const char* clip, int32_t node) {
            // The w part of a quaternion is the cosine of half the angle: 0.9659 gives 2 × 15 = 30
            // degrees. Its sign is dropped because q and -q are the same rotation, and min keeps a
            // rounded 1.0000001 from making acos return NaN. The turn is measured from no
            // rotation, not from the clip's first key.
            float largest = 0;
            for (const GltfChannel& channel : model.animations.at(clip).channels)
                if (channel.node == node && channel.kind == GltfChannelKind::Rotation)
                    for (const GltfKeyframe& key : channel.keyframes)
                        largest = std::max(largest, 2 * std::acos(std::min(1.0f, std::fabs(key.rotation[3]))) * 57.2958f);
            return largest;
        };
        for (const auto& [limb, child] : {std::pair{"thigh_l", "shin_l"}, {"thigh_r", "shin_r"}, {"upper_arm_l", "forearm_l"},
                                          {"upper_arm_r", "forearm_r"}}) {
            // Checked before the lookups below, where operator[] would quietly add a missing name
            // as node 0.
            ASSERT_TRUE(byName.count(limb) && byName.count(child)) << limb << ", " << child;
            EXPECT_EQ(parentOf(byName[child]), byName[limb]) << child;
        }
        // Checked first because largestTurn looks the clip up with at, which throws on a missing
        // name.
        ASSERT_TRUE(model.animations.count("run") && model.animations.count("attack1"));
        EXPECT_GT(largestTurn("run", byName["shin_l"]), 30.0f);
        EXPECT_GT(largestTurn("run", byName["shin_r"]), 30.0f);
        EXPECT_GT(largestTurn("attack1", byName["upper_arm_r"]), 45.0f);
    }
}

// The map: a flat, textured ground square (mesh 0), the rocks and trees standing on it
// (mesh 1), and forest scenery all round outside it (mesh 2), each mesh drawn by a node.
TEST(GameModels, MapIsTheGroundSquareWithPropsOnItAndSceneryAround)
{
    const Loaded loaded = Load("Maps/Map1.pak", "Maps/map1\\map1.glb");
    const GltfModel& model = *loaded.model;
    // The checks below tell the meshes apart by their numbers, so the generator must keep their
    // order.
    ASSERT_EQ(model.meshes.size(), 3u);
    for (const auto& [index, mesh] : model.meshes) {
        SCOPED_TRACE(index);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        for (const GltfVertex& v : mesh.vertices) {
            minX = std::min(minX, v.position[0]), maxX = std::max(maxX, v.position[0]);
            minY = std::min(minY, v.position[1]), maxY = std::max(maxY, v.position[1]);
            minZ = std::min(minZ, v.position[2]), maxZ = std::max(maxZ, v.position[2]);
            if (index == 2) {
                // Vertices exactly on the square's edge are allowed. Only corners are tested, not
                // the area a triangle spans between them.
                const bool inside = v.position[0] > 0 && v.position[0] < 6000 && v.position[2] < 0 && v.position[2] > -6000;
                ASSERT_FALSE(inside) << v.position[0] << ", " << v.position[2];
            }
        }
        // Checked before the material is looked up; -1 would not name one.
        ASSERT_NE(mesh.material, -1);
        EXPECT_FALSE(model.materials.at(mesh.material).image.empty());
        if (index == 2) {
            // The scenery must reach at least 2000 units past the ground on both sides in x. It
            // then skips the bounds below, which hold only for what stands on the square.
            EXPECT_LE(minX, -2000.0f);
            EXPECT_GE(maxX, 8000.0f);
            continue;
        }
        EXPECT_GE(minX, 0.0f);
        EXPECT_LE(maxX, 6000.0f);
        EXPECT_GE(minZ, -6000.0f);
        EXPECT_LE(maxZ, 0.0f);
        // Exact equality: the ground lies at height 0 and spans the same square that the
        // navigation mesh test requires, so units walk on what is drawn.
        if (index == 0) {
            EXPECT_EQ(minY, 0.0f);
            EXPECT_EQ(maxY, 0.0f);
            EXPECT_EQ(minX, 0.0f);
            EXPECT_EQ(maxX, 6000.0f);
            EXPECT_EQ(minZ, -6000.0f);
            EXPECT_EQ(maxZ, 0.0f);
        } else {
            EXPECT_GT(maxY, 300.0f); // trees rise above the units
            EXPECT_GT(minY, -50.0f); // rocks are sunk a little, not buried
        }
    }
    std::set<int32_t> drawn;
    for (const auto& [index, node] : model.nodes)
        drawn.insert(node.mesh);
    // The set must be exactly these three: it fails if no node draws one of the meshes, and also
    // if a node carries another mesh number. A mesh drawn twice goes unnoticed.
    EXPECT_EQ(drawn, (std::set<int32_t>{0, 1, 2}));
}
