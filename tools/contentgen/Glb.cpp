// glTF 2.0 binary writer: JSON chunk padded with spaces, binary chunk padded with zeros,
// every buffer view 4-byte aligned and every view given an explicit byteOffset.
#include "Glb.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace ContentGen {

namespace {

// Turns a model description into the bytes of one binary glTF file. WriteGlb drives the work:
// Builder gathers the binary data together with the JSON text of its views and accessors, and
// hands back list indices that the meshes, images, skin and animations use as links. Everything
// that adds to the Builder has to run before its lists and the buffer length are written into the
// JSON, and the header comes last because it needs the final sizes. A model that breaks the
// checked rules throws runtime_error, so no partial file is returned.
constexpr int kFloat = 5126;
constexpr int kUnsignedByte = 5121;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// Nine significant digits are enough to read back the same float, so bounds written as JSON match
// the values in the binary data; 0.1f becomes 0.100000001. The value has to be finite, as JSON has
// no infinity or NaN.
std::string Number(float value)
{
    if (value == 0)
        return "0"; // also folds -0
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            throw std::runtime_error("generated names must not need escaping: " + text);
        out += c;
    }
    return out + "\"";
}

// Items must already be JSON text, since they are joined unquoted: "0" and "1" give [0,1], and no
// items give [].
std::string List(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + "]";
}

// The three lists only grow, so an index returned by an Add method stays valid for the whole
// build.
class Builder {
public:
    // Appends raw bytes as a new buffer view; returns its index.
    int AddView(const void* data, size_t size, int target)
    {
        // Padding goes in front of the new view, so the length of the previous one does not count
        // it. With 10 bytes stored, two zeros are added and the view starts at 12.
        while (bin.size() % 4)
            bin.push_back(0);
        const size_t offset = bin.size();
        bin.insert(bin.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        std::string view = "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                           ",\"byteLength\":" + std::to_string(size);
        // Zero means no target; images, bind matrices and key frames pass it because glTF keeps
        // targets for vertex and index data.
        if (target)
            view += ",\"target\":" + std::to_string(target);
        views.push_back(view + "}");
        return int(views.size() - 1);
    }

    // The count is in elements, not bytes or components. minMax is either empty or ready JSON that
    // starts with its own comma, since it is pasted straight after the type.
    int AddAccessor(int view, int componentType, size_t count, const char* type, const std::string& minMax = "")
    {
        accessors.push_back("{\"bufferView\":" + std::to_string(view) + ",\"byteOffset\":0,\"componentType\":" +
                            std::to_string(componentType) + ",\"count\":" + std::to_string(count) + ",\"type\":\"" +
                            type + "\"" + minMax + "}");
        return int(accessors.size() - 1);
    }

    // T must hold exactly the floats that the type names, without padding, because memory is
    // copied as it lies: three Float3 values give 36 bytes and a count of 3.
    template <typename T>
    int AddFloats(const std::vector<T>& values, const char* type, int target, const std::string& minMax = "")
    {
        const int view = AddView(values.data(), values.size() * sizeof(T), target);
        return AddAccessor(view, kFloat, values.size(), type, minMax);
    }

    std::vector<uint8_t> bin;
    std::vector<std::string> views;
    std::vector<std::string> accessors;
};

struct Float2 { float v[2]; };
struct Float3 { float v[3]; };
struct Float4 { float v[4]; };
struct Float16 { float v[16]; };

// glTF requires bounds on the POSITION accessor, which is why that attribute alone gets them.
std::string MinMax(Vec3 min, Vec3 max)
{
    return ",\"min\":[" + Number(min.x) + "," + Number(min.y) + "," + Number(min.z) + "],\"max\":[" +
           Number(max.x) + "," + Number(max.y) + "," + Number(max.z) + "]";
}

// Shifting writes the low byte first whatever the host's byte order, so 2 becomes 02 00 00 00.
void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Vertex attributes (one tightly packed view each) and indices of one mesh; returns the
// primitive's JSON without its material.
std::string AddPrimitive(Builder& b, const Mesh& mesh, bool skinned)
{
    std::vector<Float3> positions, normals;
    std::vector<Float2> uvs;
    // Flat bytes, four to a vertex, so the accessor below takes its count from the vertices and
    // not from this array's size.
    std::vector<uint8_t> joints;
    std::vector<Float4> weights;
    for (const Vertex& v : mesh.vertices) {
        positions.push_back({{v.position.x, v.position.y, v.position.z}});
        normals.push_back({{v.normal.x, v.normal.y, v.normal.z}});
        uvs.push_back({{v.uv[0], v.uv[1]}});
        joints.insert(joints.end(), v.joints.begin(), v.joints.end());
        weights.push_back({{v.weights[0], v.weights[1], v.weights[2], v.weights[3]}});
    }
    std::string attributes = "\"POSITION\":" + std::to_string(b.AddFloats(positions, "VEC3", kArrayBuffer,
                                                                          MinMax(mesh.Min(), mesh.Max())));
    attributes += ",\"NORMAL\":" + std::to_string(b.AddFloats(normals, "VEC3", kArrayBuffer));
    attributes += ",\"TEXCOORD_0\":" + std::to_string(b.AddFloats(uvs, "VEC2", kArrayBuffer));
    if (skinned) {
        const int view = b.AddView(joints.data(), joints.size(), kArrayBuffer);
        attributes += ",\"JOINTS_0\":" + std::to_string(b.AddAccessor(view, kUnsignedByte, mesh.vertices.size(), "VEC4"));
        attributes += ",\"WEIGHTS_0\":" + std::to_string(b.AddFloats(weights, "VEC4", kArrayBuffer));
    }

    int indexAccessor;
    // With 65535 vertices the highest index is 65534, which keeps 65535 unused; glTF forbids the
    // largest value of an index type because it can mean primitive restart.
    if (mesh.vertices.size() <= 65535) {
        std::vector<uint16_t> shortIndices(mesh.indices.begin(), mesh.indices.end());
        const int view = b.AddView(shortIndices.data(), shortIndices.size() * 2, kElementArrayBuffer);
        indexAccessor = b.AddAccessor(view, kUnsignedShort, shortIndices.size(), "SCALAR");
    } else {
        const int view = b.AddView(mesh.indices.data(), mesh.indices.size() * 4, kElementArrayBuffer);
        indexAccessor = b.AddAccessor(view, kUnsignedInt, mesh.indices.size(), "SCALAR");
    }
    // The object is left open on purpose: the caller appends the material and the closing brace.
    return "{\"attributes\":{" + attributes + "},\"indices\":" + std::to_string(indexAccessor) + ",\"mode\":4";
}

} // namespace

std::vector<uint8_t> WriteGlb(const ModelDesc& model)
{
    const bool skinned = !model.joints.empty();
    // One skinned flag applies to each mesh written below, and the surface nodes get no skin, so
    // the two features cannot be mixed.
    if (skinned && !model.surfaces.empty())
        throw std::runtime_error("model <" + model.name + "> has joints and further surfaces");
    Builder b;

    // Mesh k, material k and image k belong together; mesh 0 is the model's own.
    std::vector<const Mesh*> meshes{&model.mesh};
    // Pointers into the caller's model avoid copying meshes and images; both lists have the same
    // length and order.
    std::vector<const std::vector<uint8_t>*> textures{&model.texturePng};
    for (const Surface& surface : model.surfaces) {
        meshes.push_back(&surface.mesh);
        textures.push_back(&surface.texturePng);
    }
    std::vector<std::string> meshJson, materials, textureJson, images;
    for (size_t k = 0; k < meshes.size(); ++k) {
        const std::string name = Quoted(k == 0 ? model.name : model.name + "_" + std::to_string(k));
        meshJson.push_back("{\"name\":" + name + ",\"primitives\":[" + AddPrimitive(b, *meshes[k], skinned) +
                           ",\"material\":" + std::to_string(k) + "}]}");
        // The metallic factor is written out because glTF takes 1 when it is absent.
        materials.push_back("{\"name\":" + name + ",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" +
                            std::to_string(k) + "},\"metallicFactor\":0,\"roughnessFactor\":1}}");
        textureJson.push_back("{\"sampler\":0,\"source\":" + std::to_string(k) + "}");
    }
    std::vector<std::string> levels;
    for (size_t k = 0; k < model.levels.size(); ++k) {
        // Taken before the push, so it is the index the level is about to get: with two surfaces,
        // meshes 0 to 2 exist and the first level becomes 3.
        const size_t index = meshJson.size();
        const std::string name = Quoted(model.name + "_level" + std::to_string(k + 1));
        meshJson.push_back("{\"name\":" + name + ",\"primitives\":[" + AddPrimitive(b, model.levels[k].mesh, skinned) +
                           ",\"material\":0}]}");
        levels.push_back("{\"mesh\":" + std::to_string(index) + ",\"error\":" + Number(model.levels[k].error) + "}");
    }
    for (size_t k = 0; k < meshes.size(); ++k) {
        const int imageView = b.AddView(textures[k]->data(), textures[k]->size(), 0);
        images.push_back("{\"bufferView\":" + std::to_string(imageView) + ",\"mimeType\":\"image/png\"}");
    }

    // Nodes: the mesh node, then the joints with their rest translations.
    std::vector<std::string> nodes;
    nodes.push_back("{\"name\":" + Quoted(model.name) + ",\"mesh\":0" + (skinned ? ",\"skin\":0" : "") +
                    (levels.empty() ? "" : ",\"extras\":{\"levels\":" + List(levels) + "}") + "}");
    std::vector<Vec3> globalRest(model.joints.size());
    for (size_t j = 0; j < model.joints.size(); ++j) {
        const Joint& joint = model.joints[j];
        // Joint 0 must have a negative parent, and a later joint j needs one from 0 to j - 1. For
        // joint 2, parents 0 and 1 pass while -1 and 2 throw. This guarantees that the parent's
        // global rest below is already computed.
        if ((j == 0) != (joint.parent < 0) || joint.parent >= int(j))
            throw std::runtime_error("joint <" + joint.name + "> must follow its parent; only the first is a root");
        // Adding offsets is enough because rest poses have no rotation: a parent at height 1 and a
        // child offset of 0.5 give 1.5.
        globalRest[j] = joint.parent < 0 ? joint.rest : globalRest[joint.parent] + joint.rest;
        std::vector<std::string> children;
        // Children come later in the list, so the search starts after j. The key is left out for a
        // leaf, as glTF does not allow an empty children array.
        for (size_t c = j + 1; c < model.joints.size(); ++c)
            if (model.joints[c].parent == int(j))
                children.push_back(std::to_string(c + 1));
        std::string node = "{\"name\":" + Quoted(joint.name);
        if (!children.empty())
            node += ",\"children\":" + List(children);
        node += ",\"translation\":[" + Number(joint.rest.x) + "," + Number(joint.rest.y) + "," + Number(joint.rest.z) + "]}";
        nodes.push_back(node);
    }
    // Only the mesh node and the root joint are listed; the other joints are reached through their
    // parents' children.
    std::vector<std::string> roots{"0"};
    if (skinned)
        roots.push_back("1");
    for (size_t k = 1; k < meshes.size(); ++k) {
        roots.push_back(std::to_string(nodes.size()));
        nodes.push_back("{\"name\":" + Quoted(model.name + "_" + std::to_string(k)) + ",\"mesh\":" + std::to_string(k) + "}");
    }

    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"contentgen\"},\"scene\":0,";
    json += "\"scenes\":[{\"nodes\":" + List(roots) + "}],";
    json += "\"nodes\":" + List(nodes) + ",";
    json += "\"meshes\":" + List(meshJson) + ",";
    json += "\"materials\":" + List(materials) + ",";
    json += "\"textures\":" + List(textureJson) + ",";
    json += "\"samplers\":[{\"magFilter\":9729,\"minFilter\":9987,\"wrapS\":10497,\"wrapT\":10497}],";
    json += "\"images\":" + List(images) + ",";

    // Clips are written inside this branch too, because their channels target joint nodes.
    if (skinned) {
        // Rest poses carry no rotation, so each inverse bind matrix is a translation
        // by minus the joint's rest position (column-major, translation in 12..14).
        std::vector<Float16> inverseBind;
        std::vector<std::string> jointNodes;
        for (size_t j = 0; j < model.joints.size(); ++j) {
            Float16 m{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
            // For a joint resting at height 1.5 this stores -1.5, which moves a vertex at that
            // height to the joint's origin.
            m.v[12] = -globalRest[j].x;
            m.v[13] = -globalRest[j].y;
            m.v[14] = -globalRest[j].z;
            inverseBind.push_back(m);
            jointNodes.push_back(std::to_string(j + 1));
        }
        const int ibm = b.AddFloats(inverseBind, "MAT4", 0);
        json += "\"skins\":[{\"inverseBindMatrices\":" + std::to_string(ibm) + ",\"skeleton\":1,\"joints\":" +
                List(jointNodes) + "}],";

        std::vector<std::string> animations;
        for (const Clip& clip : model.clips) {
            if (clip.rotations.size() != model.joints.size() || clip.translations.size() != model.joints.size())
                throw std::runtime_error("clip <" + clip.name + "> needs a track for every joint");
            // glTF requires bounds on key times. First and last serve as minimum and maximum only
            // because times ascend, and the clip must have at least one key.
            const std::string timeRange = ",\"min\":[" + Number(clip.times.front()) + "],\"max\":[" +
                                          Number(clip.times.back()) + "]";
            // All samplers of the clip share this one time accessor.
            const int input = b.AddFloats(clip.times, "SCALAR", 0, timeRange);
            std::vector<std::string> samplers, channels;
            for (size_t j = 0; j < model.joints.size(); ++j) {
                if (clip.rotations[j].size() != clip.times.size() || clip.translations[j].size() != clip.times.size())
                    throw std::runtime_error("clip <" + clip.name + "> needs one key per time");
                std::vector<Float4> rotations;
                for (const Quat& q : clip.rotations[j])
                    rotations.push_back({{q.x, q.y, q.z, q.w}});
                std::vector<Float3> translations;
                for (const Vec3& t : clip.translations[j])
                    translations.push_back({{t.x, t.y, t.z}});
                const std::string target = "{\"node\":" + std::to_string(j + 1) + ",\"path\":";
                // Each channel names the sampler pushed just before it, so joint j uses sampler 2j
                // for rotation and 2j + 1 for translation.
                samplers.push_back("{\"input\":" + std::to_string(input) + ",\"output\":" +
                                   std::to_string(b.AddFloats(rotations, "VEC4", 0)) + ",\"interpolation\":\"LINEAR\"}");
                channels.push_back("{\"sampler\":" + std::to_string(samplers.size() - 1) + ",\"target\":" + target +
                                   "\"rotation\"}}");
                samplers.push_back("{\"input\":" + std::to_string(input) + ",\"output\":" +
                                   std::to_string(b.AddFloats(translations, "VEC3", 0)) + ",\"interpolation\":\"LINEAR\"}");
                channels.push_back("{\"sampler\":" + std::to_string(samplers.size() - 1) + ",\"target\":" + target +
                                   "\"translation\"}}");
            }
            animations.push_back("{\"name\":" + Quoted(clip.name) + ",\"channels\":" + List(channels) +
                                 ",\"samplers\":" + List(samplers) + "}");
        }
        // Left out when there are no clips, since glTF does not allow an empty array here.
        if (!animations.empty())
            json += "\"animations\":" + List(animations) + ",";
    }

    // Padding must precede the byteLength text below, so that the JSON and the chunk header state
    // the same size.
    while (b.bin.size() % 4)
        b.bin.push_back(0);
    json += "\"accessors\":" + List(b.accessors) + ",";
    json += "\"bufferViews\":" + List(b.views) + ",";
    json += "\"buffers\":[{\"byteLength\":" + std::to_string(b.bin.size()) + "}]}";
    while (json.size() % 4)
        json += ' ';

    std::vector<uint8_t> out;
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    AppendU32(out, 2);
    // The total covers the 12-byte file header and an 8-byte header for each chunk: 1000 bytes of
    // JSON and 4000 of binary give 5028. Both sizes must include their padding by now.
    AppendU32(out, uint32_t(12 + 8 + json.size() + 8 + b.bin.size()));
    AppendU32(out, uint32_t(json.size()));
    AppendU32(out, 0x4E4F534A); // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    AppendU32(out, uint32_t(b.bin.size()));
    AppendU32(out, 0x004E4942); // "BIN\0"
    out.insert(out.end(), b.bin.begin(), b.bin.end());
    return out;
}

} // namespace ContentGen
