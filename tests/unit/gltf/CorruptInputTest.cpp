// Truncated and bit-flipped variants of valid inputs: the JSON reader and the model loader
// either succeed or throw a standard exception, and never touch memory outside their input
// (run this under the sanitizer build to see the latter).
#include "gltf/GltfLoader.h"
#include "json/JSONParser.h"
#include "unit/gltf/TestModels.h"

#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Dravo::Testing::Document;
using Dravo::Testing::GlbBuilder;

// Every variant of the bytes cut at each length, and with one of two bits flipped at each byte.
std::vector<std::vector<std::uint8_t>> Variants(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        out.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (int bit : {static_cast<int>(i % 8), static_cast<int>((i + 3) % 8)}) {
            out.push_back(bytes);
            out.back()[i] ^= static_cast<std::uint8_t>(1u << bit);
        }
    }
    return out;
}

// Loads and reports whether it loaded; only standard exceptions may leave the loader.
bool LoadsOrThrows(const std::vector<std::uint8_t>& glb)
{
    try {
        Dravo::LoadGltfModel("corrupt.glb", glb);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TEST(CorruptInput, JsonReaderSurvivesVariantsOfAModelDocument)
{
    const std::string json = Dravo::Testing::SkinnedModel().json;
    std::size_t parsed = 0;
    for (const auto& variant : Variants(std::vector<std::uint8_t>(json.begin(), json.end()))) {
        try {
            Tavic::JSONParser::Parse(std::string_view(reinterpret_cast<const char*>(variant.data()), variant.size()));
            ++parsed;
        } catch (const std::exception&) {
        }
    }
    EXPECT_GT(parsed, 0u); // bit flips inside strings and numbers still parse
}

TEST(CorruptInput, LoaderSurvivesVariantsOfAModel)
{
    const Document model = Dravo::Testing::SkinnedModel();
    std::vector<std::vector<std::uint8_t>> variants = Variants(model.Glb());
    // The document intact, its binary chunk cut short: every range must be checked.
    for (std::size_t n = 0; n < model.bin.size(); n += 4) {
        variants.push_back(GlbBuilder::Pack(model.json, std::vector<std::uint8_t>(model.bin.begin(),
                                                                                 model.bin.begin() + n)));
    }
    // The binary chunk intact, the document cut short and repacked with matching lengths.
    for (std::size_t n = 0; n < model.json.size(); ++n) {
        variants.push_back(GlbBuilder::Pack(model.json.substr(0, n), model.bin));
    }
    testing::internal::CaptureStdout();
    std::size_t loaded = 0;
    for (const auto& variant : variants) {
        loaded += LoadsOrThrows(variant) ? 1 : 0;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GT(loaded, 0u);
    EXPECT_LT(loaded, variants.size());
}

// Inputs found by fuzzing, kept as they were found: each loads or fails with the loader's
// error, and leaves nothing for the sanitizers to report.
TEST(CorruptInput, FoundByFuzzingLoadsOrFailsCleanly)
{
    const struct {
        const char* file;
        size_t vertices; // of mesh 0, when the model loads
    } cases[] = {
        {"gltf-position-missing.glb", 0}, // NORMAL and TEXCOORD_0 but no POSITION
    };
    for (const auto& c : cases) {
        std::ifstream in(std::string(DRAVO_REGRESSION_DIR) + "/" + c.file, std::ios::binary);
        ASSERT_TRUE(in) << c.file;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto model = Dravo::LoadGltfModel(c.file, bytes);
        ASSERT_NE(model, nullptr) << c.file;
        ASSERT_TRUE(model->meshes.contains(0)) << c.file;
        EXPECT_EQ(model->meshes.at(0).vertices.size(), c.vertices) << c.file;
    }
}

} // namespace
