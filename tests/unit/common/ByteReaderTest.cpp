// The byte reader and writer: little-endian values, both input kinds, and every way a read or
// write can try to leave its bytes (at the end, offsets near SIZE_MAX, counts that wrap).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

namespace Dravo {
namespace {

// Checks the byte reader and writer against small fixed buffers whose contents can be worked out
// by hand. One 16-byte table serves both directions: the reader must decode it at offsets and
// through the cursor, and the writer must rebuild it. The range tests keep their cases in tables,
// run each through Outcome and compare the whole message. kMax stands in for hostile offsets and
// counts, because adding to it wraps: kMax + 2 is 1, which looks like an end inside ten bytes.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// 1..8, then int32 -1, then float 1.5 (0x3fc00000), all little-endian.
const std::vector<std::uint8_t> kValues{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                        0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0xc0, 0x3f};

// Runs `read`; "ok" when it returns, else the out_of_range text.
std::string Outcome(const std::function<void()>& read)
{
    // Only out_of_range becomes text. Another exception type passes through and fails the test, so
    // a wrong type cannot be mistaken for a wrong message.
    try {
        read();
        return "ok";
    } catch (const std::out_of_range& e) {
        return e.what();
    }
}

TEST(ByteReader, ReadsLittleEndianAtOffsetsAndAtTheCursor)
{
    // Being const, this reader can make only the offset reads, and the last check of the block
    // shows that they leave the position at 0.
    const ByteReader at(kValues);
    EXPECT_EQ(at.U8(0), 0x01u);
    // The lowest offset holds the least significant byte, so 0x01 followed by 0x02 reads as
    // 0x0201.
    EXPECT_EQ(at.U16(0), 0x0201u);
    EXPECT_EQ(at.U32(0), 0x04030201u);
    EXPECT_EQ(at.U64(0), 0x0807060504030201u);
    EXPECT_EQ(at.I32(8), -1);
    EXPECT_EQ(at.F32(12), 1.5f);
    EXPECT_EQ(at.Text(1, 2), "\x02\x03");
    EXPECT_EQ(at.Bytes(3, 2).data(), reinterpret_cast<const std::byte*>(kValues.data() + 3)); // not copied
    EXPECT_EQ(at.Position(), 0u);

    ByteReader cursor(kValues);
    // The cursor goes 0, 1, 3, 4, 8, 12, 16. The 16-bit value therefore starts at an odd offset,
    // and the last read ends exactly at the end.
    EXPECT_EQ(cursor.ReadU8(), 0x01u);
    EXPECT_EQ(cursor.ReadU16(), 0x0302u);
    EXPECT_EQ(cursor.ReadText(1), "\x04");
    EXPECT_EQ(cursor.ReadU32(), 0x08070605u);
    EXPECT_EQ(cursor.ReadI32(), -1);
    EXPECT_EQ(cursor.ReadF32(), 1.5f);
    EXPECT_EQ(cursor.Remaining(), 0u);
    // From the start again, 8 bytes read, 4 skipped and 4 read make 16, so not even one byte is
    // left.
    cursor.Seek(0);
    EXPECT_EQ(cursor.ReadU64(), 0x0807060504030201u);
    cursor.Skip(4);
    EXPECT_EQ(cursor.ReadBytes(4).size(), 4u);
    EXPECT_FALSE(cursor.Has(1));
}

TEST(ByteReader, TakesBytesUint8AndPointerWithSizeAlike)
{
    const std::array<std::byte, 4> bytes{std::byte{0x78}, std::byte{0x56}, std::byte{0x34}, std::byte{0x12}};
    const std::uint8_t raw[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(ByteReader(std::span<const std::byte>(bytes)).U32(0), 0x12345678u);
    EXPECT_EQ(ByteReader(std::span<const std::uint8_t>(raw)).U32(0), 0x12345678u);
    EXPECT_EQ(ByteReader(raw, sizeof raw).U32(0), 0x12345678u);
    // The size passed in decides, not the array's own: 3 of its 4 bytes belong to the reader.
    EXPECT_EQ(ByteReader(raw, 3).Size(), 3u);
}

TEST(ByteReader, OffsetReadsStopAtTheEndWhateverTheOffset)
{
    const std::vector<std::uint8_t> ten(10, 0xab);
    const ByteReader r(ten);
    // A null pointer with size 0 makes a reader that can be built and asked; its first read fails
    // with the ordinary range message.
    const ByteReader empty(nullptr, 0);
    struct Case {
        const char* name;
        std::function<void()> read;
        std::string outcome;
    };
    // A read passes when it ends at 10 or before: 6 + 4 does, 7 + 4 does not, and zero bytes at
    // offset 10 do. Near SIZE_MAX the sum wraps: a uint32 at kMax - 2 would end at 1, so a check
    // on offset plus size alone would let it through.
    const Case cases[] = {
        {"uint32 ending at the end", [&] { r.U32(6); }, "ok"},
        {"uint32 one byte past", [&] { r.U32(7); }, "read of uint32 (4 bytes) at offset 7 runs past the end of 10 bytes"},
        {"uint8 at the end", [&] { r.U8(10); }, "read of uint8 (1 bytes) at offset 10 runs past the end of 10 bytes"},
        {"uint16 straddling", [&] { r.U16(9); }, "read of uint16 (2 bytes) at offset 9 runs past the end of 10 bytes"},
        {"float at the end", [&] { r.F32(10); }, "read of float32 (4 bytes) at offset 10 runs past the end of 10 bytes"},
        {"int32 far past", [&] { r.I32(1000); }, "read of int32 (4 bytes) at offset 1000 runs past the end of 10 bytes"},
        {"uint64 at SIZE_MAX", [&] { r.U64(kMax); },
         "read of uint64 (8 bytes) at offset " + std::to_string(kMax) + " runs past the end of 10 bytes"},
        {"uint32 wrapping to offset 1", [&] { r.U32(kMax - 2); },
         "read of uint32 (4 bytes) at offset " + std::to_string(kMax - 2) + " runs past the end of 10 bytes"},
        {"no bytes at the end", [&] { r.Bytes(10, 0); }, "ok"},
        {"all the bytes", [&] { r.Text(0, 10); }, "ok"},
        {"bytes one past", [&] { r.Text(9, 2); }, "read of 2 bytes at offset 9 runs past the end of 10 bytes"},
        {"count of SIZE_MAX", [&] { r.Bytes(1, kMax); },
         "read of " + std::to_string(kMax) + " bytes at offset 1 runs past the end of 10 bytes"},
        {"offset of SIZE_MAX, count wrapping", [&] { r.Bytes(kMax, 2); },
         "read of 2 bytes at offset " + std::to_string(kMax) + " runs past the end of 10 bytes"},
        {"nothing to read", [&] { empty.U8(0); }, "read of uint8 (1 bytes) at offset 0 runs past the end of 0 bytes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(c.read), c.outcome) << c.name;
    }
}

TEST(ByteReader, AFailedCursorReadLeavesTheCursorWhereItWas)
{
    const std::vector<std::uint8_t> ten(10, 0);
    ByteReader r(ten);
    // Three bytes are left from here, so each read or skip of four or more below has to fail.
    r.Seek(7);
    EXPECT_TRUE(r.Has(3));
    EXPECT_FALSE(r.Has(4));
    // 7 + SIZE_MAX wraps to 6, which is below 10; the count has to be compared with what remains,
    // not added to the position.
    EXPECT_FALSE(r.Has(kMax));
    struct Case {
        const char* name;
        std::function<void()> read;
        std::string outcome;
    };
    const Case cases[] = {
        {"uint32", [&] { r.ReadU32(); }, "read of uint32 (4 bytes) at offset 7 runs past the end of 10 bytes"},
        {"uint64", [&] { r.ReadU64(); }, "read of uint64 (8 bytes) at offset 7 runs past the end of 10 bytes"},
        {"bytes", [&] { r.ReadBytes(4); }, "read of 4 bytes at offset 7 runs past the end of 10 bytes"},
        {"SIZE_MAX bytes", [&] { r.ReadText(kMax); },
         "read of " + std::to_string(kMax) + " bytes at offset 7 runs past the end of 10 bytes"},
        {"skip", [&] { r.Skip(4); }, "read of 4 bytes at offset 7 runs past the end of 10 bytes"},
        {"seek past the end", [&] { r.Seek(11); }, "seek to offset 11 runs past the end of 10 bytes"},
        {"seek to SIZE_MAX", [&] { r.Seek(kMax); }, "seek to offset " + std::to_string(kMax) + " runs past the end of 10 bytes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(c.read), c.outcome) << c.name;
        // The cases share one reader, so a cursor moved by one failure would also change the
        // offset in the messages after it.
        EXPECT_EQ(r.Position(), 7u) << c.name;
    }
    // The end itself is a valid position, with nothing remaining and an empty read allowed; 11 is
    // the first offset that Seek refuses.
    r.Seek(10);
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(r.ReadBytes(0).size(), 0u);
}

TEST(ByteWriter, WritesWhatTheReaderReads)
{
    std::vector<std::uint8_t> bytes(kValues.size(), 0);
    ByteWriter w(bytes);
    // These writes cover bytes 0-1, 2, 3-4, 5-7, 8-11 and 12-15, each byte once, so comparing the
    // whole vector checks every one of them.
    w.U16(0, 0x0201);
    w.U8(2, 0x03);
    w.Text(3, "\x04\x05");
    const std::array<std::byte, 3> tail{std::byte{0x06}, std::byte{0x07}, std::byte{0x08}};
    w.Bytes(5, tail);
    w.I32(8, -1);
    w.F32(12, 1.5f);
    EXPECT_EQ(bytes, kValues);
    // The two widths not used above overwrite bytes 0 to 11. The bytes within each value all
    // differ, so a misplaced one would show.
    w.U64(0, 0x1122334455667788u);
    w.U32(8, 0xaabbccddu);
    EXPECT_EQ(ByteReader(bytes).U64(0), 0x1122334455667788u);
    EXPECT_EQ(ByteReader(bytes).U32(8), 0xaabbccddu);
}

TEST(ByteWriter, AWritePastTheEndChangesNothing)
{
    std::vector<std::uint8_t> bytes(10, 0xab);
    ByteWriter w(bytes);
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string outcome;
    };
    // Text counts its characters without a terminator: "xy" is a write of 2 bytes, and at offset 9
    // it would end at 11.
    const Case cases[] = {
        {"uint32 ending at the end", [&] { w.U32(6, 0xabababab); }, "ok"},
        {"uint32 one byte past", [&] { w.U32(7, 0); }, "write of uint32 (4 bytes) at offset 7 runs past the end of 10 bytes"},
        {"uint64 at SIZE_MAX", [&] { w.U64(kMax, 0); },
         "write of uint64 (8 bytes) at offset " + std::to_string(kMax) + " runs past the end of 10 bytes"},
        {"text one past", [&] { w.Text(9, "xy"); }, "write of 2 bytes at offset 9 runs past the end of 10 bytes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(c.write), c.outcome) << c.name;
    }
    // The one accepted write stores 0xab over 0xab, so the vector must still equal its first
    // state. A refused write that stored even part of its zeros or letters would show here.
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(10, 0xab));
}

} // namespace
} // namespace Dravo
