// Tavic::JSONParser::Parse against RapidJSON and nlohmann::json DOM parsing of the same texts:
// a synthetic ~1 MB glTF-like document and, when the game archives are built, a model's JSON chunk.
#include "assets/AssetManager.h"
#include "json/JSONParser.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Deterministic document shaped like a glTF JSON chunk: many small objects with short keys,
// integer indices and float arrays.
std::string SyntheticDocument(std::size_t targetBytes)
{
    std::string out = R"({"asset":{"version":"2.0","generator":"bench"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[)";
    // A fixed seed and unsigned arithmetic, which wraps at 32 bits by definition, give the same
    // text on each run of a build, so timings can be compared.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    auto real = [&next] {
        char text[32];
        // The remainder 0 to 1999999 maps to -1000.000 to 999.999: 1234567 becomes 234.567000. The
        // longest text, -1000.000000, has 12 characters and fits the buffer easily.
        std::snprintf(text, sizeof text, "%.6f", static_cast<double>(next() % 2000000) / 1000.0 - 1000.0);
        return std::string(text);
    };
    // The four sections stop at a quarter, half, three quarters and all of the target, measured on
    // the whole text so far. For 1 << 20 bytes the first limit is 262144. Size is checked before
    // an object is added, so a section can overrun by part of one object, and the result ends
    // slightly above the target.
    const std::size_t quarter = targetBytes / 4;
    for (int i = 0; out.size() < quarter; ++i) {
        // The numbers only have to look like glTF: children of the last joints name nodes that are
        // not there, which a JSON parser does not notice.
        out += (i ? "," : "") + std::string(R"({"name":"joint_)") + std::to_string(i) + R"(","children":[)" +
               std::to_string(i + 1) + "," + std::to_string(i + 2) + R"(],"translation":[)" + real() + "," + real() +
               "," + real() + R"(],"rotation":[)" + real() + "," + real() + "," + real() + "," + real() + "]}";
    }
    out += R"(],"accessors":[)";
    for (int i = 0; out.size() < 2 * quarter; ++i) {
        out += (i ? "," : "") + std::string(R"({"bufferView":)") + std::to_string(i) +
               R"(,"componentType":5126,"count":)" + std::to_string(next() % 5000) +
               R"(,"type":"VEC3","min":[)" + real() + "," + real() + "," + real() + R"(],"max":[)" + real() + "," +
               real() + "," + real() + "]}";
    }
    out += R"(],"bufferViews":[)";
    for (int i = 0; out.size() < 3 * quarter; ++i) {
        out += (i ? "," : "") + std::string(R"({"buffer":0,"byteOffset":)") + std::to_string(next() % 1000000) +
               R"(,"byteLength":)" + std::to_string(next() % 60000) + R"(,"target":34962})";
    }
    out += R"(],"animations":[)";
    for (int i = 0; out.size() < targetBytes; ++i) {
        out += (i ? "," : "") + std::string(R"({"name":"clip_)") + std::to_string(i) +
               R"(","samplers":[{"input":1,"output":2,"interpolation":"LINEAR"}],"channels":[{"sampler":0,"target":{"node":)" +
               std::to_string(i) + R"(,"path":"rotation"}}]})";
    }
    return out + "]}";
}

const std::string& Synthetic()
{
    // Built once, on first use, and shared by all three parsers.
    static const std::string text = SyntheticDocument(1 << 20);
    return text;
}

// The JSON chunk of the game's champion model, or empty when the archives are not built.
const std::string& ModelChunk()
{
    static const std::string text = [] {
        try {
            Dravo::AssetManager assets;
            assets.MountArchive(DRAVO_GAME_DIR "/Persons/ChessPerson.pak");
            std::vector<std::uint8_t> glb = assets.LoadAsset("Persons/ChessPerson\\chess_person.glb");
            std::uint32_t length = 0;
            // A .glb starts with a 12-byte header and the first chunk's 8-byte header, so its JSON
            // begins at byte 20. This check also keeps the subtraction below from wrapping around.
            if (glb.size() < 20) {
                return std::string();
            }
            // The chunk's length is at byte 12; memcpy reads it without needing an aligned
            // address.
            std::memcpy(&length, glb.data() + 12, 4);
            // Comparing with size - 20 avoids a sum that could overflow. A 1000-byte file allows a
            // length of up to 980.
            if (length > glb.size() - 20) {
                return std::string();
            }
            return std::string(reinterpret_cast<const char*>(glb.data()) + 20, length);
        } catch (const std::exception&) {
            return std::string();
        }
    }();
    return text;
}

// Only the text asked for is prepared, so the synthetic runs never open the archives.
const std::string& Text(int which)
{
    return which == 0 ? Synthetic() : ModelChunk();
}

// The text arrives ready made, so building or loading it stays outside the timed loop. An empty
// one means the model could not be read, and the benchmark is skipped.
void Run(benchmark::State& state, const std::string& text, auto parse)
{
    if (text.empty()) {
        state.SkipWithError("game archives not built");
        return;
    }
    for (auto _ : state) {
        parse(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

void BM_Tavic(benchmark::State& state)
{
    // The tree is built and destroyed within each call, here and in the two benchmarks below, so
    // freeing it counts for each parser.
    Run(state, Text(static_cast<int>(state.range(0))), [](const std::string& text) {
        Tavic::JSONValue root = Tavic::JSONParser::Parse(text);
        benchmark::DoNotOptimize(root);
    });
}

void BM_RapidJSON(benchmark::State& state)
{
    Run(state, Text(static_cast<int>(state.range(0))), [](const std::string& text) {
        rapidjson::Document document;
        // This form of Parse leaves the input untouched, so the same text serves every iteration.
        // It reports errors through a flag, hence the check below.
        document.Parse(text.data(), text.size());
        if (document.HasParseError()) {
            std::abort();
        }
        benchmark::DoNotOptimize(document);
    });
}

void BM_Nlohmann(benchmark::State& state)
{
    Run(state, Text(static_cast<int>(state.range(0))), [](const std::string& text) {
        // A syntax error throws here by default, so no separate check follows.
        nlohmann::json document = nlohmann::json::parse(text.begin(), text.end());
        benchmark::DoNotOptimize(document);
    });
}

// Argument 0: the synthetic document; 1: the champion model's JSON chunk.
BENCHMARK(BM_Tavic)->Arg(0)->Arg(1);
BENCHMARK(BM_RapidJSON)->Arg(0)->Arg(1);
BENCHMARK(BM_Nlohmann)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
