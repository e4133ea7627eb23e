// Decodes BMP and PNG files from memory into 8-bit RGBA.
#pragma once
#include "render/RenderDevice.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Dravo {

// Nothing when the bytes are not a BMP or PNG image this decoder can read, the image is larger
// than kMaxImageSide on a side, or a PNG chunk states more bytes than the file holds.
std::optional<Image> DecodeImage(std::span<const uint8_t> bytes);

constexpr int32_t kMaxImageSide = 8192;

} // namespace Dravo
