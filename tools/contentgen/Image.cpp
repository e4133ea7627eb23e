// RGBA canvases and their PNG and BMP encodings; output depends only on the pixels.
#include "Image.h"

#include <algorithm>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace ContentGen {

// Multiplying each input by its own odd constant makes swapped coordinates hash differently;
// unsigned wrap-around is intended. Changing a constant or shift changes every value drawn from
// it, including the map's obstacle placement and so its navigation mesh.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t seed)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// The size is computed in size_t, so the product is not limited to the range of int.
Image::Image(int width, int height, Rgba fill) : width(width), height(height), pixels(size_t(width) * height * 4)
{
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = fill.r;
        pixels[i + 1] = fill.g;
        pixels[i + 2] = fill.b;
        pixels[i + 3] = fill.a;
    }
}

// Unlike Set, this does no bounds check, so callers must pass a pixel inside the canvas; Blend
// tests first and EncodeBmp loops within the size.
Rgba Image::Get(int x, int y) const
{
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Rgba colour)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

void Image::Blend(int x, int y, Rgba colour, float amount)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    amount = std::clamp(amount, 0.0f, 1.0f);
    const Rgba old = Get(x, y);
    auto mix = [amount](uint8_t from, uint8_t to) {
        // The difference is taken as int because it can be negative, and the 0.5 makes the
        // truncating cast round to nearest: 200 toward 100 by 0.25 gives 175.5, stored as 175.
        return static_cast<uint8_t>(from + (int(to) - int(from)) * amount + 0.5f);
    };
    Set(x, y, {mix(old.r, colour.r), mix(old.g, colour.g), mix(old.b, colour.b), mix(old.a, colour.a)});
}

void Image::FillRect(int x0, int y0, int x1, int y1, Rgba colour)
{
    // Clipping the bounds first draws just the overlapping part; an empty or reversed rectangle
    // draws nothing.
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
            Set(x, y, colour);
}

void Image::AddNoise(uint32_t seed, int amplitude)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With amplitude 3 the hash modulo 7 gives 0 to 6, shifted to -3 to 3. One delta
            // serves all three channels, so the noise changes brightness rather than tint.
            const int delta = int(Hash(uint32_t(x), uint32_t(y), seed) % uint32_t(2 * amplitude + 1)) - amplitude;
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::clamp(int(p[c]) + delta, 0, 255));
        }
    }
}

std::vector<uint8_t> Image::EncodePng() const
{
    std::vector<uint8_t> out;
    // Captures nothing so that it converts to the plain function pointer stb expects; the output
    // vector arrives through the context pointer.
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    stbi_write_png_to_func(append, &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

std::vector<uint8_t> Image::EncodeBmp() const
{
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, stored as 16.
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    std::vector<uint8_t> out;
    // Writes the low byte first, as BMP fields are little-endian on any host.
    auto put16 = [&out](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto put32 = [&put16](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    put32(14 + 40 + imageBytes);
    put32(0);
    put32(14 + 40);
    // BITMAPINFOHEADER: positive height = bottom-up rows, no compression
    put32(40);
    put32(uint32_t(width));
    put32(uint32_t(height));
    put16(1);
    put16(24);
    put32(0);
    put32(imageBytes);
    put32(2835); // 72 dpi
    put32(2835);
    put32(0);
    put32(0);
    // The bottom row goes first to match the positive height in the header.
    for (int y = height - 1; y >= 0; --y) {
        const size_t rowStart = out.size();
        for (int x = 0; x < width; ++x) {
            const Rgba p = Get(x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        out.resize(rowStart + rowBytes, 0);
    }
    return out;
}

} // namespace ContentGen
