// Writes little-endian integers, floats and raw bytes at fixed offsets of a byte span,
// whatever the host's byte order; a write past the end throws instead of writing.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace Dravo::Networking {

// Encodes values into a buffer that the caller owns and has already sized; there is no cursor, so
// the caller chooses each offset. Wider numbers are reduced to unsigned bits and share one byte
// loop. Every write gets its target from the same bounds check before storing anything, so a
// refused write leaves the buffer unchanged.
class ByteWriter {
public:
    explicit ByteWriter(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

    void U8(std::size_t offset, std::uint8_t value) { Field(offset, 1)[0] = value; }
    void U32(std::size_t offset, std::uint32_t value) { Unsigned(offset, 4, value); }
    void I32(std::size_t offset, std::int32_t value) { U32(offset, static_cast<std::uint32_t>(value)); }
    void U64(std::size_t offset, std::uint64_t value) { Unsigned(offset, 8, value); }
    // Stores the float's bit pattern, not a converted number: 1.0f is 0x3F800000 and is written as
    // 00 00 80 3F.
    void F32(std::size_t offset, float value) { U32(offset, std::bit_cast<std::uint32_t>(value)); }
    void Bytes(std::size_t offset, std::span<const std::uint8_t> value)
    {
        std::span<std::uint8_t> field = Field(offset, value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            field[i] = value[i];
        }
    }

private:
    std::span<std::uint8_t> Field(std::size_t offset, std::size_t count)
    {
        // Subtracting after the first test cannot wrap, while offset + count could. In 8 bytes, 4
        // at offset 6 are refused (4 > 2), but 0 at offset 8 pass.
        if (offset > bytes_.size() || count > bytes_.size() - offset) {
            throw std::out_of_range("write of " + std::to_string(count) + " bytes at offset " +
                                    std::to_string(offset) + " runs past the end of " +
                                    std::to_string(bytes_.size()) + " bytes");
        }
        return bytes_.subspan(offset, count);
    }

    void Unsigned(std::size_t offset, std::size_t width, std::uint64_t value)
    {
        std::span<std::uint8_t> field = Field(offset, width);
        for (std::size_t i = 0; i < width; ++i) {
            field[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

    std::span<std::uint8_t> bytes_;
};

} // namespace Dravo::Networking
