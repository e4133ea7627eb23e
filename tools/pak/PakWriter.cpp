// Writes .pak archive bytes; refuses layouts the signed 32-bit fields cannot describe.
#include "PakWriter.h"

#include <limits>
#include <stdexcept>

namespace Dravo {

namespace {

// Writes the low 32 bits, least significant byte first, so 300 becomes 2C 01 00 00. Higher bits
// are dropped silently, so callers must have range-checked the value.
void AppendInt32(std::vector<uint8_t>& out, uint64_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

} // namespace

void CheckPakFits(const std::vector<std::pair<uint64_t, uint64_t>>& pathAndContentSizes)
{
    // Readers add the header size to every entry offset, so the whole archive, not only
    // each field, has to stay within the signed 32-bit range.
    constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
    if (pathAndContentSizes.size() > kMax)
        throw std::runtime_error("archive would hold more than 2147483647 entries");
    // Fixed header part: 3 magic bytes, then the 4-byte entry count and 4-byte header size.
    uint64_t total = 11;
    for (size_t i = 0; i < pathAndContentSizes.size(); ++i) {
        const auto [pathSize, contentSize] = pathAndContentSizes[i];
        // Bounding both sizes before adding them keeps the 64-bit total from wrapping past the
        // check below.
        if (pathSize > kMax || contentSize > kMax)
            throw std::runtime_error("entry " + std::to_string(i) + " is too large for the archive format");
        // Each table entry has three 4-byte fields besides its path: path length, offset and
        // content size.
        total += 12 + pathSize + contentSize;
        if (total > kMax)
            throw std::runtime_error("archive would exceed 2147483647 bytes at entry " + std::to_string(i) +
                                     "; offsets and sizes are signed 32-bit");
    }
}

std::vector<uint8_t> BuildPak(const std::vector<PakInput>& inputs)
{
    std::vector<std::pair<uint64_t, uint64_t>> sizes;
    uint64_t headerSize = 11;
    uint64_t contentSize = 0;
    for (const PakInput& input : inputs) {
        sizes.emplace_back(input.assetPath.size(), input.content.size());
        // Must match the bytes the table loop writes: one entry with a 5-byte path gives 11 + 12 +
        // 5 = 28.
        headerSize += 12 + input.assetPath.size();
        contentSize += input.content.size();
    }
    // Has to come before the first AppendInt32, which would truncate oversized values.
    CheckPakFits(sizes);

    std::vector<uint8_t> out;
    out.reserve(headerSize + contentSize);
    for (char c : {'P', 'A', 'K'})
        out.push_back(static_cast<uint8_t>(c));
    AppendInt32(out, inputs.size());
    AppendInt32(out, headerSize);
    // Offsets count from the end of the header: contents of 5 and 7 bytes get offsets 0 and 5.
    uint64_t offset = 0;
    for (const PakInput& input : inputs) {
        AppendInt32(out, input.assetPath.size());
        out.insert(out.end(), input.assetPath.begin(), input.assetPath.end());
        AppendInt32(out, offset);
        AppendInt32(out, input.content.size());
        offset += input.content.size();
    }
    // Same order as the table loop, with no padding, or the stored offsets would be wrong.
    for (const PakInput& input : inputs)
        out.insert(out.end(), input.content.begin(), input.content.end());
    return out;
}

} // namespace Dravo
