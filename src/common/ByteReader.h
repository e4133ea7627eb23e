// The one bounds-checked little-endian reader for untrusted bytes (packets, glTF, PAK, WAV):
// reads at absolute offsets or at a cursor, and no read can leave the bytes it was given.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Dravo {

// Reads little-endian integers, floats and byte ranges from bytes it does not own, whatever
// the host's byte order. Offset reads (U32(16)) leave the cursor alone; cursor reads
// (ReadU32()) read at Position() and move past what they read. Every read checks its own
// bounds: one that would leave the bytes throws std::out_of_range naming what was read, the
// offset and the size, and changes nothing. Ask Has() first to report with your own text.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::byte> bytes) : bytes_(bytes) {}
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(std::as_bytes(bytes)) {}
    ByteReader(const void* data, std::size_t size) : bytes_(static_cast<const std::byte*>(data), size) {}

    std::size_t Size() const { return bytes_.size(); }                    // all the bytes
    std::size_t Position() const { return position_; }                    // the cursor, 0..Size()
    std::size_t Remaining() const { return bytes_.size() - position_; }   // bytes after the cursor
    bool Has(std::size_t count) const { return count <= Remaining(); }    // count bytes after the cursor?

    // ---- At an absolute offset; the cursor does not move ----
    std::uint8_t U8(std::size_t offset) const { return Load<std::uint8_t>(offset, "uint8"); }
    std::uint16_t U16(std::size_t offset) const { return Load<std::uint16_t>(offset, "uint16"); }
    std::uint32_t U32(std::size_t offset) const { return Load<std::uint32_t>(offset, "uint32"); }
    std::uint64_t U64(std::size_t offset) const { return Load<std::uint64_t>(offset, "uint64"); }
    std::int32_t I32(std::size_t offset) const { return Load<std::int32_t>(offset, "int32"); }
    float F32(std::size_t offset) const { return Load<float>(offset, "float32"); }
    // `count` bytes from `offset`, not copied.
    std::span<const std::byte> Bytes(std::size_t offset, std::size_t count) const
    {
        return {Field(offset, count, nullptr), count};
    }
    // `count` bytes from `offset` as characters, not copied.
    std::string_view Text(std::size_t offset, std::size_t count) const
    {
        return {reinterpret_cast<const char*>(Field(offset, count, nullptr)), count};
    }

    // ---- At the cursor, which then moves past the value ----
    std::uint8_t ReadU8() { return Next<std::uint8_t>("uint8"); }
    std::uint16_t ReadU16() { return Next<std::uint16_t>("uint16"); }
    std::uint32_t ReadU32() { return Next<std::uint32_t>("uint32"); }
    std::uint64_t ReadU64() { return Next<std::uint64_t>("uint64"); }
    std::int32_t ReadI32() { return Next<std::int32_t>("int32"); }
    float ReadF32() { return Next<float>("float32"); }
    // The next `count` bytes, not copied.
    std::span<const std::byte> ReadBytes(std::size_t count)
    {
        std::span<const std::byte> field = Bytes(position_, count);
        position_ += count;
        return field;
    }
    // The next `count` bytes as characters, not copied.
    std::string_view ReadText(std::size_t count)
    {
        std::string_view text = Text(position_, count);
        position_ += count;
        return text;
    }
    // Moves the cursor `count` bytes on; throws when fewer remain.
    void Skip(std::size_t count) { ReadBytes(count); }
    // Moves the cursor to `position`, at most Size(); throws past that.
    void Seek(std::size_t position)
    {
        if (position > bytes_.size()) {
            throw std::out_of_range("seek to offset " + std::to_string(position) + " runs past the end of " +
                                    std::to_string(bytes_.size()) + " bytes");
        }
        position_ = position;
    }

private:
    // The `count` bytes at `offset`; `what` names the value for the error (null: raw bytes).
    const std::byte* Field(std::size_t offset, std::size_t count, const char* what) const
    {
        // Written so that neither side can overflow, whatever offset and count say.
        if (offset > bytes_.size() || count > bytes_.size() - offset) {
            Fail(offset, count, what);
        }
        return bytes_.data() + offset;
    }

    template <class T> T Load(std::size_t offset, const char* what) const
    {
        using Bits = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>, std::uint32_t, T>>;
        static_assert(sizeof(Bits) == sizeof(T));
        const std::byte* p = Field(offset, sizeof(T), what);
        Bits bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bits = static_cast<Bits>(bits | static_cast<Bits>(std::to_integer<Bits>(p[i]) << (8 * i)));
        }
        return std::bit_cast<T>(bits);
    }

    template <class T> T Next(const char* what)
    {
        T value = Load<T>(position_, what);
        position_ += sizeof(T);
        return value;
    }

    // "read of uint32 (4 bytes) at offset 16 runs past the end of 18 bytes"
    [[noreturn]] void Fail(std::size_t offset, std::size_t count, const char* what) const
    {
        std::string field = std::to_string(count) + " bytes";
        if (what != nullptr) {
            field = std::string(what) + " (" + field + ")";
        }
        throw std::out_of_range("read of " + field + " at offset " + std::to_string(offset) +
                                " runs past the end of " + std::to_string(bytes_.size()) + " bytes");
    }

    std::span<const std::byte> bytes_;
    std::size_t position_ = 0;
};

} // namespace Dravo
