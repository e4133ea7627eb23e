// RGBA canvases drawn in code, encoded as PNG (stb_image_write) or 24-bit BMP.
#pragma once
#include <cstdint>
#include <vector>

namespace ContentGen {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Row 0 is the top of the image.
class Image {
public:
    Image(int width, int height, Rgba fill);

    int Width() const { return width; }
    int Height() const { return height; }
    Rgba Get(int x, int y) const;
    void Set(int x, int y, Rgba colour);                // ignores pixels outside the canvas
    void Blend(int x, int y, Rgba colour, float amount); // mixes colour in by 0..1, alpha included
    void FillRect(int x0, int y0, int x1, int y1, Rgba colour); // [x0, x1) × [y0, y1)
    // Adds deterministic per-pixel noise of up to ±amplitude to r, g and b.
    void AddNoise(uint32_t seed, int amplitude);

    std::vector<uint8_t> EncodePng() const;
    std::vector<uint8_t> EncodeBmp() const; // 24-bit, bottom-up, alpha dropped

private:
    int width;
    int height;
    std::vector<uint8_t> pixels; // RGBA, row-major
};

// A small integer hash giving repeatable pseudo-random values from coordinates.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t seed);

} // namespace ContentGen
