// The glTF loader on models built in the test: a small skinned, animated model, mesh rules,
// and one small fixture per rejected container or range.
#include "gltf/GltfLoader.h"
#include "support/GlbBuilder.h"
#include "unit/gltf/TestModels.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>

namespace {

using Dravo::GltfChannelKind;
using Dravo::GltfModel;
using Dravo::LoadGltfModel;
using Dravo::Testing::Document;
using Dravo::Testing::GlbBuilder;
using Dravo::Testing::SkinnedModel;

using Dravo::Testing::kFloat;
using Dravo::Testing::kUByte;
using Dravo::Testing::kUInt;

// Replaces the first occurrence of `from`, which must be present.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    std::size_t at = text.find(from);
    // An edit that finds nothing would leave the model sound and its case would test nothing, so a
    // fixture whose text has changed must fail loudly.
    if (at == std::string::npos) {
        throw std::logic_error("fixture text not found: " + from);
    }
    // Only the first match changes, and callers count on it: replacing "3" in the position
    // accessor's text alters "count":3 and leaves "VEC3" alone.
    return text.replace(at, from.size(), to);
}

std::unique_ptr<GltfModel> Load(const std::vector<std::uint8_t>& glb)
{
    // The loader prints progress lines, which are captured and thrown away so that they don't mix
    // with the test output.
    testing::internal::CaptureStdout();
    try {
        auto model = LoadGltfModel("m.glb", glb);
        testing::internal::GetCapturedStdout();
        return model;
    } catch (...) {
        // The capture has to end before the exception goes on; left open, it would make the next
        // CaptureStdout fail, and most callers here expect an exception.
        testing::internal::GetCapturedStdout();
        throw;
    }
}

// Loads, or names the exception: "runtime_error: <message>" and so on.
std::string LoadError(const std::vector<std::uint8_t>& glb)
{
    // The three types are not derived from one another, so the order of the handlers does not
    // matter. An exception of another type leaves this function and fails the test.
    try {
        Load(glb);
        // No expected text begins with this word, so a broken model that the loader accepts fails
        // its case.
        return "loaded";
    } catch (const std::bad_variant_access& e) {
        return std::string("bad_variant_access: ") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range: ") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime_error: ") + e.what();
    }
}

TEST(GltfLoader, LoadsSkinnedAnimatedModel)
{
    const std::vector<std::uint8_t> glb = SkinnedModel().Glb();
    // The loader is called directly here, not through Load, because the text it prints is part of
    // what is checked.
    testing::internal::CaptureStdout();
    auto model = LoadGltfModel("Persons/Test\\test.glb", glb);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading model <Persons/Test\\test.glb>, size: <" + std::to_string(glb.size()) + ">\ngood so far!\n");

    ASSERT_EQ(model->nodes.size(), 4u);
    const auto& hip = model->nodes.at(1);
    EXPECT_EQ(hip.name, "hip");
    EXPECT_EQ(hip.index, 1);
    EXPECT_EQ(hip.translation, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    // The order is x, y, z, w as in glTF, and 0.6 and 0.8 make a quaternion of length 1.
    EXPECT_EQ(hip.rotation, (std::array<float, 4>{0.0f, 0.0f, 0.6f, 0.8f}));
    EXPECT_EQ(hip.children, std::vector<std::int32_t>{2});
    // Node 2 is a child of both node 0 and node 1. Child lists are kept as written, so a walk over
    // the nodes can meet the same one twice.
    EXPECT_EQ(model->nodes.at(0).children, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(model->nodes.at(2).scale, (std::array<float, 3>{2.0f, 2.0f, 2.0f}));
    // A node without "mesh" keeps mesh 0 and skin 0 even with a "skin"; a matrix is not read.
    const auto& loose = model->nodes.at(3);
    EXPECT_EQ(loose.mesh, 0);
    EXPECT_EQ(loose.skin, 0);
    EXPECT_EQ(loose.scale, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(loose.rotation, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));

    ASSERT_EQ(model->meshes.size(), 1u);
    const auto& mesh = model->meshes.at(0);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[1].position, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(mesh.vertices[1].normal, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(mesh.vertices[2].texcoord, (std::array<float, 2>{0.0f, 1.0f}));
    EXPECT_EQ(mesh.vertices[2].joints, (std::array<std::uint8_t, 4>{1, 1, 0, 0}));
    EXPECT_EQ(mesh.vertices[2].weights, (std::array<float, 4>{0.5f, 0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh.material, 0);

    const auto& skin = model->skins.at(0);
    EXPECT_EQ(skin.joints, (std::vector<std::int32_t>{1, 2}));
    ASSERT_EQ(skin.inverseBindMatrices.size(), 2u);
    // glTF stores matrices column by column, so element 13 is the y translation and element 15 the
    // corner that stays 1.
    EXPECT_EQ(skin.inverseBindMatrices[1][13], -1.0f);
    EXPECT_EQ(skin.inverseBindMatrices[1][15], 1.0f);

    // The texture index goes straight into "images", past the textures array.
    const auto& image = model->materials.at(0).image;
    // The image is kept as the raw bytes of the binary chunk, not decoded: these eight letters are
    // no real picture.
    EXPECT_EQ(std::string(image.begin(), image.end()), "PNGBYTES");

    ASSERT_EQ(model->animations.size(), 2u);
    const auto& idle = model->animations.at("idle");
    ASSERT_EQ(idle.channels.size(), 3u); // the second "idle" (no channels) was dropped
    const auto& move = idle.channels[0];
    EXPECT_EQ(move.node, 1);
    EXPECT_EQ(move.kind, GltfChannelKind::Translation);
    ASSERT_EQ(move.keyframes.size(), 3u);
    EXPECT_EQ(move.keyframes[2].time, 1.25f);
    EXPECT_EQ(move.keyframes[2].translation, (std::array<float, 3>{0.0f, 2.0f, 0.0f}));
    // A keyframe has room for all three transforms, but a channel fills only the one of its kind.
    // The others hold fillers, and the rotation filler is all zeros, which is not the identity, so
    // readers must go by the channel's kind.
    EXPECT_EQ(move.keyframes[2].rotation, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(move.keyframes[2].scale, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    const auto& turn = idle.channels[1];
    EXPECT_EQ(turn.kind, GltfChannelKind::Rotation);
    EXPECT_EQ(turn.keyframes[1].rotation, (std::array<float, 4>{0.0f, 0.6f, 0.0f, 0.8f}));
    EXPECT_EQ(turn.keyframes[1].translation, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    // A channel without a known kind stays in the list with no keyframes, so code that walks the
    // channels must allow for an empty one.
    EXPECT_EQ(idle.channels[2].kind, GltfChannelKind::None);
    EXPECT_TRUE(idle.channels[2].keyframes.empty());
    const auto& grow = model->animations.at("run").channels.at(0);
    EXPECT_EQ(grow.kind, GltfChannelKind::Scale);
    EXPECT_EQ(grow.keyframes[1].scale, (std::array<float, 3>{0.0f, 1.0f, 0.0f})); // VEC3 output into 4 floats
}

// Mesh 0: strided positions, weights without joints, 8-bit indices. Mesh 1: two primitives.
TEST(GltfLoader, MeshRules)
{
    GlbBuilder b;
    // The 9s fill the five floats after each position. A reader that ignored the stride would take
    // vertex 1 from floats 3 to 5 and get (9, 9, 9) instead of (1, 10, 20).
    std::vector<float> interleaved(24, 9.0f); // 3 steps of 32 bytes, position in the first 12
    for (int v = 0; v < 3; ++v) {
        interleaved[8 * v] = static_cast<float>(v);
        interleaved[8 * v + 1] = 10.0f;
        interleaved[8 * v + 2] = 20.0f;
    }
    // The last argument is the stride in bytes: 8 floats of 4 bytes from one position to the next,
    // of which the accessor reads 12 bytes.
    int strided = b.View(interleaved.data(), interleaved.size() * sizeof(float), 32);
    // The number behind each call is the accessor index that the JSON below uses. It follows from
    // the order of the calls, so a new accessor belongs at the end.
    b.Accessor(strided, kFloat, 3, "VEC3");                                          // 0
    b.Data<float>({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, kFloat, "VEC4", 4);          // 1 weights
    b.Data<std::uint8_t>({1, 2, 3, 0}, kUByte, "SCALAR", 1);                         // 2 (count 4)
    b.Data<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);                   // 3 positions
    b.Data<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}, kFloat, "VEC3", 3);                   // 4 normals
    b.Data<std::uint32_t>({2, 1, 0}, kUInt, "SCALAR", 1);                           // 5 indices
    b.Data<float>({5, 5, 5, 6, 6, 6}, kFloat, "VEC3", 3);                            // 6 two positions
    std::string json = R"({"scene":0,"scenes":[{"nodes":[]}],"nodes":[],"meshes":[
 {"primitives":[{"attributes":{"POSITION":0,"WEIGHTS_0":1},"indices":2}]},
 {"primitives":[{"attributes":{"POSITION":3,"NORMAL":4},"indices":5,"material":0},
                {"attributes":{"POSITION":6},"material":1},
                {"attributes":{},"material":"not an index"}]},
 {"primitives":[{"attributes":{"POSITION":6}}]}],)" + b.Json() + "}";
    // The third primitive of mesh 1 has no positions: it empties the vertices, so drop it
    // for the vertex checks and keep a copy that shows the emptying.
    auto model = Load(GlbBuilder::Pack(Replace(json, R"(,
                {"attributes":{},"material":"not an index"})", ""), b.Bin()));

    const auto& strides = model->meshes.at(0);
    ASSERT_EQ(strides.vertices.size(), 3u);
    EXPECT_EQ(strides.vertices[2].position, (std::array<float, 3>{2.0f, 10.0f, 20.0f}));
    EXPECT_EQ(strides.vertices[2].normal, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    // The document gives vertex 0 the weight 1, but weights count only together with joints, and
    // this primitive has none.
    EXPECT_EQ(strides.vertices[0].weights, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
    // Indices stored as unsigned bytes keep their count but not their values: 1, 2, 3, 0 load as
    // four zeros.
    EXPECT_EQ(strides.indices, (std::vector<std::uint32_t>{0, 0, 0, 0}));
    // -1 means that no primitive of the mesh named a material.
    EXPECT_EQ(strides.material, -1);

    // The last primitive's vertices; fields it lacks keep the earlier values; the indices
    // of the last primitive that has them; the material of the last primitive naming one.
    const auto& layered = model->meshes.at(1);
    // The first primitive sets three vertices with normals, then the second brings two positions,
    // (5, 5, 5) and (6, 6, 6). The list shrinks to two, and the normals already there stay.
    ASSERT_EQ(layered.vertices.size(), 2u);
    EXPECT_EQ(layered.vertices[1].position, (std::array<float, 3>{6.0f, 6.0f, 6.0f}));
    EXPECT_EQ(layered.vertices[1].normal, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(layered.indices, (std::vector<std::uint32_t>{2, 1, 0}));
    EXPECT_EQ(layered.material, 1);

    // With the third primitive left in, its missing positions leave the mesh without vertices. Its
    // material is a string, not an index, so the 1 from the primitive before it stays.
    auto emptied = Load(GlbBuilder::Pack(json, b.Bin()));
    EXPECT_TRUE(emptied->meshes.at(1).vertices.empty());
    EXPECT_EQ(emptied->meshes.at(1).material, 1);
    EXPECT_TRUE(emptied->skins.empty());
    // Mesh 1 names material 1 while the model has no materials at all. The loader does not check
    // that index, so whoever looks it up must be ready to find nothing.
    EXPECT_TRUE(emptied->materials.empty());
    EXPECT_TRUE(emptied->animations.empty());
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(GltfLoader, RejectsBrokenContainers)
{
    const std::string f = "runtime_error: Failed to load model <m.glb>: ";
    // The explicit length of 8 keeps the zero bytes, at which a plain C string would end. They are
    // a chunk length of 8, lowest byte first, and the chunk type.
    const std::string bin8 = std::string("\x08\0\0\0BIN\0", 8) + "12345678";
    // Builds the 12-byte file header and the JSON chunk's length and type. The total length is
    // fixed at 64 whatever follows, and the shorter files below still get as far as their chunks,
    // so these cases do not depend on it.
    auto header = [](std::uint32_t jsonLength, const std::string& type) {
        std::string h = "glTF";
        h += std::string("\x02\0\0\0\x40\0\0\0", 8);
        for (int i = 0; i < 4; ++i) {
            // Writes the length lowest byte first: 1000 becomes e8 03 00 00.
            h += static_cast<char>(jsonLength >> (8 * i));
        }
        return h + type;
    };
    struct Case {
        std::vector<std::uint8_t> glb;
        std::string expected;
    };
    // Each row is broken in the one thing its error names. 19 bytes are one short of the file
    // header plus a chunk header (12 + 8), while the 20 bytes of the next row pass the size check
    // and fail on the magic. The last row's message comes from the JSON parser, so it lacks the
    // model's name.
    const Case cases[] = {
        {Bytes(std::string(19, 'g')), f + "file too small to be valid"},
        {Bytes("glTX" + std::string(16, '\0')), f + "incorrect magic"},
        {Bytes(header(4, "JSOX") + "{}  " + bin8), f + "not a json chunk at 0"},
        {Bytes(header(1000, "JSON") + "{}  " + bin8), f + "json chunk of 1000 bytes runs past the end of the file"},
        {Bytes(header(4, "JSON") + "[]  " + bin8), f + "json chunk not a json object"},
        {Bytes(header(4, "JSON") + "{}  "), f + "binary chunk header runs past the end of the file"},
        {Bytes(header(4, "JSON") + "{}  " + std::string("\x08\0\0\0BIM\0", 8) + "12345678"),
         f + "not a binary chunk at 1"},
        {Bytes(header(4, "JSON") + "{}  " + std::string("\x09\0\0\0BIN\0", 8) + "12345678"),
         f + "binary chunk of 9 bytes runs past the end of the file"},
        {Bytes(header(4, "JSON") + "{}  " + bin8), f + "no meshes or not an array"},
        {Bytes(header(16, "JSON") + R"({"meshes":{}}   )" + bin8), f + "no meshes or not an array"},
        {Bytes(header(8, "JSON") + R"({"a" 1} )" + bin8), "runtime_error: Expected colon in JSON object"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadError(c.glb), c.expected) << std::string(c.glb.begin(), c.glb.end());
    }
}

TEST(GltfLoader, RejectsBrokenDocuments)
{
    const Document base = SkinnedModel();
    const std::string f = "runtime_error: Failed to load model <m.glb>: ";
    // These two strings must match the fixture's text character for character; if SkinnedModel
    // writes them differently, Replace throws.
    const std::string position = R"({"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"})";
    const std::string positionView = R"({"buffer":0,"byteOffset":0,"byteLength":36})";
    struct Case {
        std::string from, to, expected; // the expected text starts the error
    };
    // The range rows ask for far more than the small binary chunk holds: 40 positions take 480
    // bytes, a stride of 4000 puts the end of the third at 2 * 4000 + 12 = 8012, and 4000 indices
    // of 16 bits take 8000. The element rows point an attribute at an accessor of another shape,
    // such as a 64-byte matrix where a position has room for 12 bytes.
    const Case cases[] = {
        {R"("meshes":)", R"("meshez":)", f + "no meshes or not an array"},
        {R"("scene":0,)", "", "bad_variant_access: bad variant access"},
        {R"("scenes":[{"nodes":[0]}])", R"("scenes":[])", "out_of_range: invalid vector subscript"},
        {R"("rotation":[0,0,0.6,0.8])", R"("rotation":[0,0,0.6])", "out_of_range: invalid vector subscript"},
        {R"("translation":[1,2,3])", R"("translation":[1,"2",3])", "bad_variant_access: bad variant access"},
        {R"({"primitives":)", R"({"primitivez":)", "runtime_error: Failed to load model, found mesh without primitives"},
        {R"("attributes":)", R"("attributez":)",
         "runtime_error: Failed to load model, found mesh with primitives without attributes"},
        {R"("POSITION":0)", R"("POSITION":99)", "out_of_range: invalid vector subscript"},
        // ranges outside the binary chunk
        {position, Replace(position, "3", "40"), f + "accessor <0> runs past the end of the binary chunk"},
        {positionView, Replace(positionView, "Offset\":0", "Offset\":100000"), f + "accessor <0> runs past the end of the binary chunk"},
        {positionView, Replace(positionView, "}", R"(,"byteStride":4000})"), f + "accessor <0> runs past the end of the binary chunk"},
        {position, Replace(position, "}", R"(,"byteOffset":-12})"),
         f + "accessor <0> has a negative byteOffset, byteStride or count"},
        {R"({"bufferView":5,"componentType":5123,"count":3)", R"({"bufferView":5,"componentType":5123,"count":4000)",
         f + "index accessor <5> runs past the end of the binary chunk"},
        {R"("byteLength":8})", R"("byteLength":80000})", f + "image <1> runs past the end of the binary chunk"},
        {R"({"bufferView":3,"componentType":5121,"count":3,"type":"VEC4")",
         R"({"bufferView":3,"componentType":5121,"count":300000,"type":"VEC2")",
         f + "accessor <3> count is larger than the binary chunk"},
        // an element larger than the reader's element
        {R"("POSITION":0)", R"("POSITION":6)", f + "accessor <6> has 64-byte elements, more than the 12 bytes"},
        {R"("JOINTS_0":3)", R"("JOINTS_0":0)", f + "accessor <0> has 12-byte elements, more than the 4 bytes"},
        // attribute arrays shorter than the positions
        {R"({"bufferView":1,"componentType":5126,"count":3)", R"({"bufferView":1,"componentType":5126,"count":2)",
         f + "mesh <0> has 2 NORMAL values for 3 positions"},
        {R"(,"WEIGHTS_0":4)", "", f + "mesh <0> has 0 WEIGHTS_0 values for 3 positions"},
        // animation samplers
        {R"({"sampler":1,)", R"({"sampler":2,)", f + "animation <idle> channel <1> names sampler <2> of 2"},
        {R"({"sampler":1,)", R"({"sampler":-1,)", f + "animation <idle> channel <1> names sampler <-1> of 2"},
        {R"({"bufferView":8,"componentType":5126,"count":3)", R"({"bufferView":8,"componentType":5126,"count":2)",
         f + "animation <idle> channel <0> has 2 output values for 3 key times"},
        {R"({"name":"run",)", "{", "bad_variant_access: bad variant access"},
    };
    for (const Case& c : cases) {
        // Every row edits its own copy, so changes do not pile up. Only the JSON differs and the
        // container is packed anew around it, so the error comes from the document and not from
        // the chunk lengths.
        Document doc = base;
        doc.json = Replace(doc.json, c.from, c.to);
        std::string error = LoadError(doc.Glb());
        // Only the start is compared, as several messages go on after the expected text. An error
        // shorter than that is taken whole and simply does not match.
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.from << " -> " << c.to << "\n" << error;
    }
}

// A node's lighter meshes: read from its extras when sound, none without them, and a list that
// names a missing mesh or an error that is no number, negative or shrinking refuses the model.
TEST(GltfLoader, MeshLevels)
{
    Document base = SkinnedModel();
    const std::string mesh = R"({"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2,"JOINTS_0":3,"WEIGHTS_0":4},"indices":5,"material":0}]})";
    // Appends a second copy of the mesh. Meshes 0 and 1 then exist, which makes 2 the first index
    // that a level must not name.
    base.json = Replace(base.json, mesh + "]", mesh + "," + mesh + "]");
    // Puts raw JSON text into the node that has mesh 0 and skin 0, which is node 2, so a case can
    // pass any value as its extras, even one that is no object.
    const auto withLevels = [&](const std::string& extras) {
        Document doc = base;
        doc.json = Replace(doc.json, R"("mesh":0,"skin":0,)", R"("mesh":0,"skin":0,"extras":)" + extras + ",");
        return doc.Glb();
    };

    // Two limits that must still load: an error equal to the one before it, and a level that names
    // mesh 0, the node's own.
    const auto model = Load(withLevels(R"({"levels":[{"mesh":1,"error":2.5},{"mesh":0,"error":2.5}]})"));
    ASSERT_EQ(model->nodes.at(2).levels.size(), 2u);
    EXPECT_EQ(model->nodes.at(2).levels[0].mesh, 1);
    EXPECT_FLOAT_EQ(model->nodes.at(2).levels[0].error, 2.5f);
    EXPECT_EQ(model->nodes.at(2).levels[1].mesh, 0);
    // Extras may hold any JSON value, so a bare number or an object without levels counts as no
    // levels and not as an error.
    for (const std::string extras : {R"(5)", R"({"note":"no levels"})"})
        EXPECT_TRUE(Load(withLevels(extras))->nodes.at(2).levels.empty()) << extras;
    EXPECT_TRUE(Load(base.Glb())->nodes.at(2).levels.empty());

    const std::string f = "runtime_error: Failed to load model <m.glb>: node <2> level <";
    // The number after "level" is the place in the list: with errors 3 and then 2, level 0 passes
    // and level 1 is refused. 1e300 fits a double but not a float, whose largest value is about
    // 3.4e38, so it arrives as infinity. A missing mesh, or a value of the wrong type, fails on
    // access instead and gives no level number.
    const std::pair<std::string, std::string> refused[] = {
        {R"({"levels":[{"mesh":2,"error":1}]})", f + "0> names mesh <2> of 2"},
        {R"({"levels":[{"mesh":-1,"error":1}]})", f + "0> names mesh <-1> of 2"},
        {R"({"levels":[{"mesh":1,"error":-1}]})", f + "0> has error <-1"},
        {R"({"levels":[{"mesh":1,"error":3},{"mesh":1,"error":2}]})", f + "1> has error <2"},
        {R"({"levels":[{"mesh":1,"error":1e300}]})", f + "0> has error <inf"},
        {R"({"levels":[{"mesh":1,"error":"1"}]})", "bad_variant_access"},
        {R"({"levels":[{"error":1}]})", "bad_variant_access"},
        {R"({"levels":{"mesh":1}})", "bad_variant_access"},
    };
    for (const auto& [extras, expected] : refused) {
        const std::string error = LoadError(withLevels(extras));
        // The expected text stops inside the number, as in "<-1", so the digits printed after it
        // do not matter.
        EXPECT_EQ(error.substr(0, expected.size()), expected) << extras << "\n" << error;
    }
}

} // namespace
