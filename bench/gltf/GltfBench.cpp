// LoadGltfModel against tinygltf loading the same .glb from memory: a synthetic skinned model
// built here and, when the game archives are built, the game's champion model.
#include "assets/AssetManager.h"
#include "gltf/GltfLoader.h"
#include "support/GlbBuilder.h"

#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Dravo::Testing::GlbBuilder;

// 20,000 skinned vertices, 60,000 indices, 64 joints, three clips of 64 rotation and 64
// translation channels with 120 keys each, and a 64 KiB embedded image.
std::vector<std::uint8_t> SyntheticModel()
{
    constexpr int kVertices = 20000, kJoints = 64, kKeys = 120;
    GlbBuilder b;
    std::vector<float> positions, normals, texcoords, weights;
    std::vector<std::uint8_t> joints;
    // Points run along a rising spiral of radius 1: x = cos a, z = sin a, y climbing by 0.001 a
    // vertex up to 19.999. The normal drops the height term, so it stays a unit vector.
    for (int v = 0; v < kVertices; ++v) {
        float a = static_cast<float>(v) * 0.01f;
        positions.insert(positions.end(), {std::cos(a), static_cast<float>(v) * 0.001f, std::sin(a)});
        normals.insert(normals.end(), {std::cos(a), 0.0f, std::sin(a)});
        texcoords.insert(texcoords.end(), {a, 0.5f});
        // Each vertex hangs on two neighbouring joints, wrapping at the end: vertex 63 uses joints
        // 63 and 0. The indices stay below 64, so they fit the byte format, and the weights 0.75 +
        // 0.25 sum to 1, with the two spare slots at weight 0.
        joints.insert(joints.end(), {static_cast<std::uint8_t>(v % kJoints), static_cast<std::uint8_t>((v + 1) % kJoints), 0, 0});
        weights.insert(weights.end(), {0.75f, 0.25f, 0.0f, 0.0f});
    }
    std::vector<std::uint32_t> indices;
    // One triangle starts at each vertex, which gives the 60,000 indices. The modulo keeps the
    // last ones in range: t = 19999 yields 19999, 0, 1.
    for (int t = 0; t < kVertices; ++t) {
        indices.insert(indices.end(), {static_cast<std::uint32_t>(t), static_cast<std::uint32_t>((t + 1) % kVertices),
                                       static_cast<std::uint32_t>((t + 2) % kVertices)});
    }
    std::vector<float> ibm;
    for (int j = 0; j < kJoints; ++j) {
        for (int k = 0; k < 16; ++k) {
            // Of 0 to 15, the multiples of 5 are 0, 5, 10 and 15, the diagonal of a 4 x 4 matrix,
            // so each joint gets an identity inverse bind matrix.
            ibm.push_back(k % 5 == 0 ? 1.0f : 0.0f);
        }
    }
    std::vector<float> times, rotations, translations;
    // Keys are 1/30 s apart, so a clip ends at 119 / 30, about 3.97 s. The quaternion (0,
    // sin(t/2), 0, cos(t/2)) has unit length and turns t radians about the Y axis.
    for (int k = 0; k < kKeys; ++k) {
        float t = static_cast<float>(k) / 30.0f;
        times.push_back(t);
        rotations.insert(rotations.end(), {0.0f, std::sin(t / 2), 0.0f, std::cos(t / 2)});
        translations.insert(translations.end(), {0.0f, t, 0.0f});
    }
    // Filler rather than a real PNG, although the JSON below declares image/png. A loader that
    // tried to decode it would fail, so the image must stay undecoded in these runs.
    std::vector<std::uint8_t> image(64 * 1024);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 31);
    }
    // The order of these calls fixes the accessor numbers noted at the right, and the JSON below
    // refers to them by number: moving or inserting a call means renumbering there. The component
    // code has to agree with the vector's element type: 5126 for float, 5121 for bytes, 5125 for
    // 32-bit indices.
    b.Data(positions, 5126, "VEC3", 3);       // 0
    b.Data(normals, 5126, "VEC3", 3);         // 1
    b.Data(texcoords, 5126, "VEC2", 2);       // 2
    b.Data(joints, 5121, "VEC4", 4);          // 3
    b.Data(weights, 5126, "VEC4", 4);         // 4
    b.Data(indices, 5125, "SCALAR", 1);       // 5
    b.Data(ibm, 5126, "MAT4", 16);            // 6
    b.Data(times, 5126, "SCALAR", 1);         // 7
    b.Data(rotations, 5126, "VEC4", 4);       // 8
    b.Data(translations, 5126, "VEC3", 3);    // 9
    // The view's number comes from the builder and is pasted into the image entry below, so it
    // need not be kept in step by hand.
    int imageView = b.View(image.data(), image.size());

    std::string nodes = R"({"name":"body","mesh":0,"skin":0})";
    std::string jointList;
    // Node 0 is the mesh, so joint j is node j + 1 and its child is node j + 2. The joints form
    // one chain 64 deep; the last, node 64, gets no children entry because node 65 does not exist.
    for (int j = 0; j < kJoints; ++j) {
        nodes += R"(,{"name":"joint)" + std::to_string(j) + R"(","translation":[0,1,0],"rotation":[0,0,0,1])" +
                 (j + 1 < kJoints ? R"(,"children":[)" + std::to_string(j + 2) + "]" : std::string()) + "}";
        jointList += (j ? "," : "") + std::to_string(j + 1);
    }
    std::string animations;
    for (const char* name : {"idle", "run", "attack1"}) {
        std::string channels;
        // Each clip has 128 channels, but they share two samplers: 0 for rotation (accessors 7 and
        // 8) and 1 for translation (7 and 9). The key data is therefore stored once, however many
        // channels use it.
        for (int j = 0; j < kJoints; ++j) {
            channels += (j ? "," : "") + std::string(R"({"sampler":0,"target":{"node":)") + std::to_string(j + 1) +
                        R"(,"path":"rotation"}},{"sampler":1,"target":{"node":)" + std::to_string(j + 1) +
                        R"(,"path":"translation"}})";
        }
        animations += (animations.empty() ? "" : ",") + std::string(R"({"name":")") + name +
                      R"(","samplers":[{"input":7,"output":8,"interpolation":"LINEAR"},{"input":7,"output":9,"interpolation":"LINEAR"}],"channels":[)" +
                      channels + "]}";
    }
    // The scene lists nodes 0 and 1 as roots: the mesh and the head of the joint chain. The
    // builder's Json() and Bin() are taken last, after every Data and View call has been made.
    std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],"nodes":[)" + nodes +
                       R"(],"meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2,"JOINTS_0":3,"WEIGHTS_0":4},"indices":5,"material":0}]}],)" +
                       R"("skins":[{"joints":[)" + jointList + R"(],"inverseBindMatrices":6}],)" +
                       R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],)" +
                       R"("textures":[{"source":0}],"images":[{"bufferView":)" + std::to_string(imageView) +
                       R"(,"mimeType":"image/png"}],"animations":[)" + animations + "]," + b.Json() + "}";
    return GlbBuilder::Pack(json, b.Bin());
}

// The game's champion model, or empty when the archives are not built.
std::vector<std::uint8_t> GameModel()
{
    // A failed mount or load ends as an empty vector, which Run reports as a skipped benchmark, so
    // the synthetic runs still work without the archives.
    try {
        Dravo::AssetManager assets;
        assets.MountArchive(DRAVO_GAME_DIR "/Persons/ChessPerson.pak");
        return assets.LoadAsset("Persons/ChessPerson\\chess_person.glb");
    } catch (const std::exception&) {
        return {};
    }
}

// Both models are made on the first call and kept for the whole run, so the two loaders read the
// very same bytes. The first call builds both, whichever is asked for; Run makes it before its
// timed loop.
const std::vector<std::uint8_t>& Model(int which)
{
    static const std::vector<std::uint8_t> synthetic = SyntheticModel();
    static const std::vector<std::uint8_t> game = GameModel();
    return which == 0 ? synthetic : game;
}

// tinygltf keeps image bytes undecoded here, as the client's loader does.
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void*)
{
    // The bytes are copied as they came, and returning true tells tinygltf that the image was
    // loaded.
    image->image.assign(bytes, bytes + size);
    return true;
}

// Taking the loader as auto lets its lambda be called directly, without a type-erased wrapper
// adding to the measured time.
void Run(benchmark::State& state, auto load)
{
    const std::vector<std::uint8_t>& glb = Model(static_cast<int>(state.range(0)));
    if (glb.empty()) {
        state.SkipWithError("game archives not built");
        return;
    }
    for (auto _ : state) {
        load(glb);
    }
    // Iterations times file size makes the report show bytes per second, which can be compared
    // between models of different sizes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(glb.size()));
    state.SetLabel(std::to_string(glb.size()) + " bytes");
}

void BM_LoadGltfModel(benchmark::State& state)
{
    // The loader's two log lines per load go to /dev/null during the run (as in a game, where
    // they are a few lines per model, they are not what is measured).
    std::fflush(stdout);
    // Keeps the real standard output so that it can be put back. The flush above comes first, or
    // report text still buffered would land in /dev/null.
    int saved = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    // The model is destroyed at the end of each call, so the time covers freeing it as well as
    // loading it.
    Run(state, [](const std::vector<std::uint8_t>& glb) {
        auto model = Dravo::LoadGltfModel("bench.glb", glb);
        benchmark::DoNotOptimize(model);
    });
    // Flush before switching back: log lines still in the buffer would otherwise come out in the
    // report.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
}

void BM_TinyGltf(benchmark::State& state)
{
    // A new loader and model for each iteration, so no state carries over and their construction
    // and destruction are timed too. A failed load aborts the run, since its time would mean
    // nothing.
    Run(state, [](const std::vector<std::uint8_t>& glb) {
        tinygltf::TinyGLTF loader;
        loader.SetImageLoader(KeepImageBytes, nullptr);
        tinygltf::Model model;
        std::string error, warning;
        if (!loader.LoadBinaryFromMemory(&model, &error, &warning, glb.data(), static_cast<unsigned>(glb.size()))) {
            std::fprintf(stderr, "tinygltf: %s\n", error.c_str());
            std::abort();
        }
        benchmark::DoNotOptimize(model);
    });
}

// Argument 0: the synthetic skinned model; 1: the game's champion model.
BENCHMARK(BM_LoadGltfModel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TinyGltf)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

// No model is built at start-up; the first benchmark to run triggers it through Model.
BENCHMARK_MAIN();
