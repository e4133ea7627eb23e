// Bitmaps for tests that need something in the renderer's bitmap cache.
#pragma once
#include "render/Renderer.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Dravo::Testing {

// A 1 x 1 uncompressed 32-bit BMP, enough to put a bitmap into the renderer's cache.
inline std::vector<uint8_t> TinyBmp()
{
    std::vector<uint8_t> b(58, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 58);  // file size
    put32(10, 54); // pixel data offset
    put32(14, 40); // info header size
    put32(18, 1);  // width
    put32(22, 1);  // height
    b[26] = 1;     // planes
    b[28] = 32;    // bits per pixel
    put32(54, 0xFF808080);
    return b;
}

// Caches the named bitmaps so that DrawBitmap records them.
inline void AddBitmaps(Renderer& renderer, std::initializer_list<const char*> names)
{
    const auto bmp = TinyBmp();
    for (const char* name : names)
        renderer.AddBitmap(name, bmp);
}

} // namespace Dravo::Testing
