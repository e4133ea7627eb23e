// Small BMP and PNG files built in memory for the renderer's tests.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace Dravo::ImageFiles {

struct Rgba {
    uint8_t r, g, b, a;
};
using PixelAt = std::function<Rgba(int x, int y)>;

// 24-bit uncompressed BMP, rows stored bottom-up as usual.
std::vector<uint8_t> MakeBmp(int width, int height, const PixelAt& pixel);
// 8-bit RGBA PNG.
std::vector<uint8_t> MakePng(int width, int height, const PixelAt& pixel);

} // namespace Dravo::ImageFiles
