// Bounds-checked little-endian reader over untrusted bytes: every read fails past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

namespace Dravo {

// Reads integers, floats and byte ranges from a span it does not own. A read that would run
// past the end throws std::out_of_range naming what was read and where; the position is then
// unchanged. Use Has() first when the caller wants its own error text.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::byte> bytes) : bytes_(bytes) {}
    ByteReader(const void* data, std::size_t size) : bytes_(static_cast<const std::byte*>(data), size) {}

    std::size_t Size() const { return bytes_.size(); }
    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return bytes_.size() - position_; }
    bool Has(std::size_t count) const { return count <= Remaining(); }

    // Moves to an absolute position (at most the size).
    void Seek(std::size_t position)
    {
        if (position > bytes_.size()) {
            Fail("seek", position - position_);
        }
        position_ = position;
    }
    void Skip(std::size_t count) { Take(count, "skip"); }

    std::uint8_t ReadU8() { return static_cast<std::uint8_t>(*Take(1, "uint8")); }
    std::uint16_t ReadU16() { return static_cast<std::uint16_t>(ReadLittleEndian(2, "uint16")); }
    std::uint32_t ReadU32() { return static_cast<std::uint32_t>(ReadLittleEndian(4, "uint32")); }
    std::uint64_t ReadU64() { return ReadLittleEndian(8, "uint64"); }
    std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
    std::int64_t ReadI64() { return static_cast<std::int64_t>(ReadU64()); }
    float ReadF32()
    {
        std::uint32_t bits = ReadU32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The next count bytes, without copying.
    std::span<const std::byte> ReadBytes(std::size_t count) { return {Take(count, "bytes"), count}; }

private:
    const std::byte* Take(std::size_t count, const char* what)
    {
        if (!Has(count)) {
            Fail(what, count);
        }
        const std::byte* p = bytes_.data() + position_;
        position_ += count;
        return p;
    }

    std::uint64_t ReadLittleEndian(std::size_t count, const char* what)
    {
        const std::byte* p = Take(count, what);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
        }
        return value;
    }

    [[noreturn]] void Fail(const char* what, std::size_t count) const
    {
        throw std::out_of_range(std::string("ByteReader: ") + what + " of " + std::to_string(count) +
                                " bytes at offset " + std::to_string(position_) + " runs past the end (" +
                                std::to_string(bytes_.size()) + " bytes)");
    }

    std::span<const std::byte> bytes_;
    std::size_t position_ = 0;
};

} // namespace Dravo
