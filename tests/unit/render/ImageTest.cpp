// Decoding of BMP and PNG bytes, and what happens to bytes that are not a usable image.
#include "gltf/GltfLoader.h"
#include "render/Image.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace Dravo {
namespace {

ImageFiles::Rgba Pattern(int x, int y)
{
    return {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60), 200, static_cast<uint8_t>(255 - x)};
}

TEST(RenderImage, DecodesBmpAndPngToRgbaRowsFromTheTop)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool hasAlpha;
    };
    const Case cases[] = {
        {"bmp", ImageFiles::MakeBmp(5, 3, Pattern), false},
        {"png", ImageFiles::MakePng(5, 3, Pattern), true},
    };
    for (const Case& c : cases) {
        const std::optional<Image> image = DecodeImage(c.bytes);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->width, 5);
        EXPECT_EQ(image->height, 3);
        ASSERT_EQ(image->rgba.size(), 5u * 3u * 4u);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const uint8_t* p = &image->rgba[(static_cast<size_t>(y) * 5 + x) * 4];
                const ImageFiles::Rgba want = Pattern(x, y);
                EXPECT_EQ(p[0], want.r) << c.name << " " << x << "," << y;
                EXPECT_EQ(p[1], want.g);
                EXPECT_EQ(p[2], want.b);
                EXPECT_EQ(p[3], c.hasAlpha ? want.a : 255);
            }
    }
}

// Found by fuzzing (a model's embedded texture): a PNG whose first image data chunk is empty, as
// PNG allows. The decoder's copy of those zero bytes stopped the sanitizer builds.
TEST(RenderImage, PngStartingWithAnEmptyDataChunkDecodes)
{
    std::ifstream in(std::string(DRAVO_REGRESSION_DIR) + "/png-empty-first-data-chunk.png", std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<Image> image = DecodeImage(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1);
    EXPECT_EQ(image->height, 1);
    EXPECT_EQ(image->rgba, (std::vector<uint8_t>{255, 0, 0, 255}));
}

// Found by fuzzing: a model whose embedded PNG, a few bytes long, states an image data chunk of
// 1.1 GB. The decoder allocated the stated size before finding the data missing.
TEST(RenderImage, PngChunkLongerThanTheFileIsRefusedUnread)
{
    std::ifstream in(std::string(DRAVO_REGRESSION_DIR) + "/gltf-texture-claims-a-gigabyte.glb", std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    testing::internal::CaptureStdout(); // the loader's lines
    const auto model = LoadGltfModel("gltf-texture-claims-a-gigabyte.glb", bytes);
    testing::internal::GetCapturedStdout();
    const std::vector<uint8_t>& png = model->materials.at(0).image;
    ASSERT_GT(png.size(), 16u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_FALSE(DecodeImage(png));

    // The same image with its chunks all present decodes; one cut inside a chunk does not.
    const std::vector<uint8_t> whole = ImageFiles::MakePng(2, 2, Pattern);
    ASSERT_TRUE(DecodeImage(whole));
    EXPECT_FALSE(DecodeImage(std::span(whole).first(whole.size() - 20)));
}

TEST(RenderImage, RejectsWhatItCannotDecodeSafely)
{
    const std::vector<uint8_t> bmp = ImageFiles::MakeBmp(8, 8, Pattern);
    const std::vector<uint8_t> png = ImageFiles::MakePng(8, 8, Pattern);

    // A header that claims a huge image over a few bytes of data.
    std::vector<uint8_t> hugeBmp = bmp;
    hugeBmp[18] = 0x00, hugeBmp[19] = 0x00, hugeBmp[20] = 0x01; // width 65536

    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {'B', 'M'},
        {0x89, 'P', 'N', 'G'},
        std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),
        hugeBmp,
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, // decodable formats are BMP and PNG only
    };
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_FALSE(DecodeImage(bad[i])) << "case " << i;

    // A BMP cut short after its header reads no further than its bytes (the missing rows
    // come out black); the sanitizer build is what watches this one.
    for (size_t size = 0; size < bmp.size(); size += 7)
        (void)DecodeImage(std::span<const uint8_t>(bmp.data(), size));
    for (size_t size = 0; size < png.size(); size += 3)
        (void)DecodeImage(std::span<const uint8_t>(png.data(), size));
}

} // namespace
} // namespace Dravo
