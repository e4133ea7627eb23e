// modelinfo: shows what the client sees of a model, as one JSON object on standard output.
//   modelinfo ARCHIVE... -- ASSETPATH
// Mounts the archives in order, loads the model with the client's own loader and describes its
// nodes, meshes, skins, materials and animations. The mount and load log lines go to standard
// error so that standard output holds only the JSON. A failure prints the error on standard
// error and exits with 1.
#include "assets/AssetManager.h"
#include "gltf/GltfLoader.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// Sends the C stdout stream to standard error while alive (log lines of the archive and model loaders).
class StdoutToStderr {
public:
    StdoutToStderr()
    {
        // Text already buffered by stdio must leave through the old descriptor first; flushed
        // after dup2, it would come out on standard error.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ~StdoutToStderr()
    {
        // Log text still in the buffer belongs on standard error, so it is flushed before the
        // descriptor is put back; the other order would mix it into the JSON.
        std::fflush(stdout);
        // A negative value means dup failed, so there is no descriptor to restore or close.
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    // A copy would hold the same saved descriptor, and both destructors would restore and close
    // it.
    StdoutToStderr(const StdoutToStderr&) = delete;
    StdoutToStderr& operator=(const StdoutToStderr&) = delete;

private:
    int saved_ = -1;
};

// Wraps text as a JSON string. Quotes, backslashes and control characters are escaped; other
// bytes, UTF-8 sequences among them, pass through unchanged.
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    // Unsigned matters: as a signed char, a byte such as 0xc3 would be negative, compare below
    // 0x20 and be escaped as a control character.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Shortest text that reads back as the same float; JSON has no NaN or infinity, so those are null.
std::string Number(float value)
{
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator, so the end pointer it returns sets the length.
    return std::string(text, result.ptr);
}

// Joins the items into a JSON array. The format callback must return finished JSON, since nothing
// is quoted here: 1 and 2 give [1,2], an empty container gives [].
template <typename T, typename Format>
std::string List(const T& items, Format format)
{
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        out += first ? "" : ",";
        out += format(item);
        first = false;
    }
    return out + "]";
}

std::string Floats(const auto& values)
{
    return List(values, [](float v) { return Number(v); });
}

std::string Ints(const auto& values)
{
    return List(values, [](auto v) { return std::to_string(v); });
}

const char* KindName(Dravo::GltfChannelKind kind)
{
    switch (kind) {
    case Dravo::GltfChannelKind::Rotation: return "rotation";
    case Dravo::GltfChannelKind::Translation: return "translation";
    case Dravo::GltfChannelKind::Scale: return "scale";
    default: return "none";
    }
}

// Builds the whole document as text, one line per entry. Strings go through Quote so that no name
// can break the syntax.
std::string Describe(const std::string& path, const Dravo::GltfModel& model)
{
    std::string out = "{\n  \"path\": " + Quote(path) + ",\n  \"nodes\": [";
    // Goes before each entry: a plain line break for the first, then a comma and line break. It is
    // reset for each section, so no trailing comma appears and an empty section stays valid.
    const char* sep = "\n    ";
    for (const auto& [index, node] : model.nodes) {
        out += sep + std::string("{\"index\": ") + std::to_string(index) + ", \"mesh\": " + std::to_string(node.mesh) +
               ", \"skin\": " + std::to_string(node.skin) + ", \"children\": " + Ints(node.children) +
               ", \"translation\": " + Floats(node.translation) + ", \"rotation\": " + Floats(node.rotation) +
               ", \"scale\": " + Floats(node.scale) + ", \"name\": " + Quote(node.name);
        // The levels key appears only when a node has some, so a reader of the JSON must treat it
        // as optional.
        if (!node.levels.empty()) {
            std::string levels;
            for (const Dravo::GltfLevel& level : node.levels)
                levels += (levels.empty() ? "" : ", ") + std::string("{\"mesh\": ") + std::to_string(level.mesh) +
                          ", \"error\": " + std::to_string(level.error) + "}";
            out += ", \"levels\": [" + levels + "]";
        }
        out += "}";
        sep = ",\n    ";
    }
    out += "\n  ],\n  \"meshes\": [";
    sep = "\n    ";
    for (const auto& [index, mesh] : model.meshes) {
        std::vector<std::string> positions;
        // At most three positions are shown, as a sample; a mesh with two vertices lists two and
        // an empty one gives [].
        for (std::size_t v = 0; v < std::min<std::size_t>(3, mesh.vertices.size()); ++v) {
            positions.push_back(Floats(mesh.vertices[v].position));
        }
        out += sep + std::string("{\"index\": ") + std::to_string(index) +
               ", \"vertexCount\": " + std::to_string(mesh.vertices.size()) +
               ", \"indexCount\": " + std::to_string(mesh.indices.size()) +
               ", \"material\": " + std::to_string(mesh.material) +
               ", \"firstPositions\": " + List(positions, [](const std::string& p) { return p; }) + "}";
        sep = ",\n    ";
    }
    out += "\n  ],\n  \"skins\": [";
    sep = "\n    ";
    for (const auto& [index, skin] : model.skins) {
        // Only the number of matrices is printed, next to the full joint list, so the two lengths
        // can be compared.
        out += sep + std::string("{\"index\": ") + std::to_string(index) + ", \"joints\": " + Ints(skin.joints) +
               ", \"inverseBindMatrices\": " + std::to_string(skin.inverseBindMatrices.size()) + "}";
        sep = ",\n    ";
    }
    out += "\n  ],\n  \"materials\": [";
    sep = "\n    ";
    for (const auto& [index, material] : model.materials) {
        out += sep + std::string("{\"index\": ") + std::to_string(index) +
               ", \"imageBytes\": " + std::to_string(material.image.size()) + "}";
        sep = ",\n    ";
    }
    out += "\n  ],\n  \"animations\": [";
    sep = "\n    ";
    for (const auto& [name, animation] : model.animations) {
        // Duration: the largest key time over all channels, in seconds.
        float duration = 0.0f;
        // Every key is looked at, so their order does not matter. Channels ending at 0.5 and 1.25
        // give 1.25; an animation without keys gives 0.
        for (const auto& channel : animation.channels) {
            for (const auto& key : channel.keyframes) {
                duration = std::max(duration, key.time);
            }
        }
        out += sep + std::string("{\"name\": ") + Quote(name) + ", \"duration\": " + Number(duration) +
               ", \"channels\": " + List(animation.channels, [](const Dravo::GltfChannel& c) {
                   return "{\"node\": " + std::to_string(c.node) + ", \"kind\": \"" + KindName(c.kind) +
                          "\", \"keys\": " + std::to_string(c.keyframes.size()) + "}";
               }) + "}";
        sep = ",\n    ";
    }
    return out + "\n  ]\n}\n";
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> archives;
    int i = 1;
    // Leaves i at the separator, or at argc when there is none.
    for (; i < argc && std::string(argv[i]) != "--"; ++i) {
        archives.push_back(argv[i]);
    }
    // Exactly one argument must follow the separator: with one archive, i is 2 and argc must be 4.
    // Without a separator i equals argc, so the test fails too.
    if (archives.empty() || i + 2 != argc) {
        std::fprintf(stderr, "usage: modelinfo ARCHIVE... -- ASSETPATH\n");
        return 1;
    }
    const std::string assetPath = argv[i + 1];
    try {
        // Declared outside the block because the model must outlive the redirection, which has to
        // end before the JSON is written.
        std::unique_ptr<Dravo::GltfModel> model;
        {
            StdoutToStderr logToStderr;
            // Created after the redirection and so destroyed before it ends: anything logged while
            // the manager is torn down still goes to standard error.
            Dravo::AssetManager assets;
            for (const std::string& archive : archives) {
                assets.MountArchive(archive);
            }
            model = Dravo::LoadGltfModel(assetPath, assets);
        }
        // The text is complete before the first byte is written, so an exception inside Describe
        // leaves no partial JSON behind.
        std::fputs(Describe(assetPath, *model).c_str(), stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
