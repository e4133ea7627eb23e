#include "render/Image.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// The one translation unit that holds the image decoder: BMP and PNG only, and a cap on the
// side length so that a hostile header cannot ask for gigabytes.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 8192
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

static_assert(STBI_MAX_DIMENSIONS == Dravo::kMaxImageSide);

namespace Dravo {

namespace {

// The decoder sizes its buffer for a PNG's image data from each chunk's stated length before it
// reads the chunk: a model's texture of a few bytes stating a gigabyte had a gigabyte allocated.
// True unless the bytes are a PNG with a chunk, before its end chunk, longer than what follows.
bool PngChunksFit(std::span<const uint8_t> bytes)
{
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    constexpr size_t kChunkFrame = 12; // length, type and checksum around the data
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
        return true; // not a PNG: the decoder judges it
    size_t at = sizeof kSignature;
    while (bytes.size() - at >= kChunkFrame) {
        const uint32_t length = uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
                                uint32_t{bytes[at + 2]} << 8 | uint32_t{bytes[at + 3]};
        if (length > bytes.size() - at - kChunkFrame)
            return false;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0)
            return true;
        at += kChunkFrame + length;
    }
    return true; // cut short: the decoder fails on it without a large buffer
}

} // namespace

std::optional<Image> DecodeImage(std::span<const uint8_t> bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX) || !PngChunksFit(bytes))
        return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                            &channels, 4);
    if (!pixels)
        return std::nullopt;
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(pixels);
    return image;
}

} // namespace Dravo
