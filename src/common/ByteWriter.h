// The little-endian writer matching ByteReader: writes at absolute offsets of a byte span it
// does not own, and no write can leave that span.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Dravo {

// Writes little-endian integers, floats and byte ranges, whatever the host's byte order. A
// write that would leave the span throws std::out_of_range naming what was written, the
// offset and the size, and writes nothing.
class ByteWriter {
public:
    explicit ByteWriter(std::span<std::byte> bytes) : bytes_(bytes) {}
    explicit ByteWriter(std::span<std::uint8_t> bytes) : bytes_(std::as_writable_bytes(bytes)) {}

    std::size_t Size() const { return bytes_.size(); } // all the bytes

    void U8(std::size_t offset, std::uint8_t value) { Store(offset, value, "uint8"); }
    void U16(std::size_t offset, std::uint16_t value) { Store(offset, value, "uint16"); }
    void U32(std::size_t offset, std::uint32_t value) { Store(offset, value, "uint32"); }
    void U64(std::size_t offset, std::uint64_t value) { Store(offset, value, "uint64"); }
    void I32(std::size_t offset, std::int32_t value) { Store(offset, value, "int32"); }
    void F32(std::size_t offset, float value) { Store(offset, value, "float32"); }
    // Copies `value` to `offset`.
    void Bytes(std::size_t offset, std::span<const std::byte> value) { Copy(offset, value.data(), value.size()); }
    // Copies the characters of `value` to `offset`, without a terminator.
    void Text(std::size_t offset, std::string_view value) { Copy(offset, value.data(), value.size()); }

private:
    // The `count` bytes at `offset`; `what` names the value for the error (null: raw bytes).
    std::byte* Field(std::size_t offset, std::size_t count, const char* what)
    {
        // Written so that neither side can overflow, whatever offset and count say.
        if (offset > bytes_.size() || count > bytes_.size() - offset) {
            Fail(offset, count, what);
        }
        return bytes_.data() + offset;
    }

    template <class T> void Store(std::size_t offset, T value, const char* what)
    {
        using Bits = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>, std::uint32_t, T>>;
        static_assert(sizeof(Bits) == sizeof(T));
        std::byte* p = Field(offset, sizeof(T), what);
        const Bits bits = std::bit_cast<Bits>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            p[i] = static_cast<std::byte>(bits >> (8 * i));
        }
    }

    void Copy(std::size_t offset, const void* data, std::size_t count)
    {
        std::byte* p = Field(offset, count, nullptr);
        if (count != 0) {
            std::memcpy(p, data, count);
        }
    }

    // "write of uint32 (4 bytes) at offset 16 runs past the end of 18 bytes"
    [[noreturn]] void Fail(std::size_t offset, std::size_t count, const char* what) const
    {
        std::string field = std::to_string(count) + " bytes";
        if (what != nullptr) {
            field = std::string(what) + " (" + field + ")";
        }
        throw std::out_of_range("write of " + field + " at offset " + std::to_string(offset) +
                                " runs past the end of " + std::to_string(bytes_.size()) + " bytes");
    }

    std::span<std::byte> bytes_;
};

} // namespace Dravo
