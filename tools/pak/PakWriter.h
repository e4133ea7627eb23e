// Writes .pak archive bytes: header, entry table, then the contents in table order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Dravo {

struct PakInput {
    std::string assetPath; // stored byte for byte
    std::vector<uint8_t> content;
};

// Throws std::runtime_error when an archive with these path lengths and content sizes
// would need an offset, size or header size that does not fit a signed 32-bit field.
void CheckPakFits(const std::vector<std::pair<uint64_t, uint64_t>>& pathAndContentSizes);

// The archive bytes, entries in the given order. Throws as CheckPakFits.
std::vector<uint8_t> BuildPak(const std::vector<PakInput>& inputs);

} // namespace Dravo
