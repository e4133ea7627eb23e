/*
 * Encodes images in memory, asking a callback for the colour at each x, y, where y = 0 is the top
 * row. The BMP is assembled field by field with little-endian helpers and drops alpha; the PNG
 * keeps it and is encoded by stb_image_write, whose implementation is compiled in here with static
 * linkage.
 */
#include "unit/render/TestImages.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace Dravo::ImageFiles {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

std::vector<uint8_t> MakeBmp(int width, int height, const PixelAt& pixel)
{
    // BMP rows are padded to a multiple of 4 bytes: width 3 gives 9 bytes of pixels and (9 + 3) &
    // ~3 = 12 per row.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t dataSize = rowBytes * static_cast<uint32_t>(height);
    std::vector<uint8_t> out{'B', 'M'};
    // Pixel data starts at byte 54, after the 14-byte file header and the 40-byte info header.
    Put32(out, 54 + dataSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, dataSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // The positive height written above declares bottom-up rows, so the callback is asked for the
    // last row first.
    for (int y = height - 1; y >= 0; --y) {
        uint32_t written = 0;
        for (int x = 0; x < width; ++x, written += 3) {
            const Rgba p = pixel(x, y);
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        for (; written < rowBytes; ++written)
            out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> MakePng(int width, int height, const PixelAt& pixel)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba p = pixel(x, y);
            rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
        }
    std::vector<uint8_t> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            // Appending keeps the file whole however many pieces the encoder delivers.
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

} // namespace Dravo::ImageFiles
