// Reads little-endian integers, floats and raw bytes at fixed offsets of a byte span,
// whatever the host's byte order; a read past the end throws instead of reading.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace Dravo::Networking {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Size() const { return bytes_.size(); }

    std::uint8_t U8(std::size_t offset) const { return Field(offset, 1)[0]; }
    std::uint32_t U32(std::size_t offset) const { return static_cast<std::uint32_t>(Unsigned(offset, 4)); }
    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    std::uint64_t U64(std::size_t offset) const { return Unsigned(offset, 8); }
    float F32(std::size_t offset) const { return std::bit_cast<float>(U32(offset)); }
    // `count` raw bytes starting at `offset`.
    std::span<const std::uint8_t> Bytes(std::size_t offset, std::size_t count) const { return Field(offset, count); }

private:
    std::span<const std::uint8_t> Field(std::size_t offset, std::size_t count) const
    {
        // Written so that neither side can overflow, whatever offset and count say.
        if (offset > bytes_.size() || count > bytes_.size() - offset) {
            throw std::out_of_range("read of " + std::to_string(count) + " bytes at offset " +
                                    std::to_string(offset) + " runs past the end of " +
                                    std::to_string(bytes_.size()) + " bytes");
        }
        return bytes_.subspan(offset, count);
    }

    std::uint64_t Unsigned(std::size_t offset, std::size_t width) const
    {
        std::span<const std::uint8_t> field = Field(offset, width);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value |= std::uint64_t{field[i]} << (8 * i);
        }
        return value;
    }

    std::span<const std::uint8_t> bytes_;
};

} // namespace Dravo::Networking
