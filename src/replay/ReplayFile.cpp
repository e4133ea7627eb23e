// Writing and reading the replay file's header, records and zstd frames.
#include "replay/ReplayFile.h"

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

namespace Dravo {

namespace {

constexpr int kCompressionLevel = 3;
// FrameExtent compares this before asking the library, which would also accept skippable frames;
// those start with other numbers and hold no records.
constexpr uint32_t kZstdFrameMagic = 0xFD2FB528;

// Deleters for unique_ptr, so that a context is also freed when an error is thrown.
struct FreeDCtx {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};
struct FreeCCtx {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};

// Bytes from 0x80 up fail whether char is signed (negative, below 0x20) or unsigned (above 0x7e).
// Empty text passes, so the reader checks the length first.
bool IsPrintable(std::string_view text)
{
    for (char c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

std::string Megabytes(uintmax_t bytes)
{
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

} // namespace

// ---------------------------------------------------------------------------------------
// Writing

std::vector<uint8_t> EncodeReplayHeader(const ReplayHeader& header)
{
    if (header.mapName.empty() || header.mapName.size() > kMaxMapNameBytes)
        throw std::invalid_argument("replay map name <" + header.mapName + "> must have 1.." +
                                    std::to_string(kMaxMapNameBytes) + " characters");
    std::vector<uint8_t> bytes(kReplayFixedHeaderBytes + header.mapName.size());
    ByteWriter writer(bytes);
    // The magic has no terminating zero, so its length is given explicitly.
    writer.Text(0, std::string_view(kReplayMagic, sizeof kReplayMagic));
    writer.U32(4, kReplayVersion);
    writer.U64(8, header.ownUnitId);
    writer.U64(16, static_cast<uint64_t>(header.startTimeMs));
    writer.U16(24, static_cast<uint16_t>(header.mapName.size()));
    writer.Text(kReplayFixedHeaderBytes, header.mapName);
    return bytes;
}

// ReadRecords refuses an empty packet, one above kMaxPacketBytes and a time earlier than the
// previous record's, so callers must keep to these rules. A 100-byte packet added to a 50-byte
// frame puts the time at 50, the size at 54 and the packet at 58, for 158 bytes in all.
void AppendReplayRecord(std::vector<uint8_t>& frame, uint32_t timeMs, std::span<const uint8_t> packet)
{
    const size_t at = frame.size();
    frame.resize(at + kRecordHeaderBytes + packet.size());
    ByteWriter writer(frame);
    writer.U32(at, timeMs);
    writer.U32(at + 4, static_cast<uint32_t>(packet.size()));
    writer.Bytes(at + kRecordHeaderBytes, std::as_bytes(packet));
}

std::vector<uint8_t> CompressReplayFrame(std::span<const uint8_t> records)
{
    std::unique_ptr<ZSTD_CCtx, FreeCCtx> context(ZSTD_createCCtx());
    if (!context)
        throw std::runtime_error("ZSTD_createCCtx failed");
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, kCompressionLevel);
    // With the checksum, altered content fails to decompress and NextFrame reports damage. The
    // content size on the next line is required: FrameExtent refuses a frame without it.
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_contentSizeFlag, 1);
    // Room for the worst case, cut to the real size once compression is done.
    std::vector<uint8_t> frame(ZSTD_compressBound(records.size()));
    const size_t size = ZSTD_compress2(context.get(), frame.data(), frame.size(), records.data(), records.size());
    if (ZSTD_isError(size))
        throw std::runtime_error(std::string("ZSTD_compress2 failed: ") + ZSTD_getErrorName(size));
    frame.resize(size);
    return frame;
}

// ---------------------------------------------------------------------------------------
// Reading

std::vector<uint8_t> ReadReplayFile(const std::filesystem::path& path)
{
    // With an error code, a missing file becomes a ReplayError rather than a filesystem exception.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        throw ReplayError("cannot open the file (" + error.message() + ")");
    if (size > kMaxReplayFileBytes)
        throw ReplayError("the file is larger than " + Megabytes(kMaxReplayFileBytes));
    std::ifstream stream(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A read that comes up short, as when the file shrank after it was measured, fails here. An
    // empty file passes and is refused by ReplayReader for its missing magic.
    if (!stream || !stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw ReplayError("cannot read the file");
    return bytes;
}

// The checks go from the front of the header to its end, each proving that the bytes read next
// exist. From here on the data is in the member `file`; the parameter has been moved from.
ReplayReader::ReplayReader(std::vector<uint8_t> bytes) : file(std::move(bytes))
{
    const ByteReader reader(file);
    if (file.size() < sizeof kReplayMagic || std::memcmp(file.data(), kReplayMagic, sizeof kReplayMagic) != 0)
        throw ReplayError("not a replay file");
    if (file.size() < kReplayFixedHeaderBytes)
        throw ReplayError("the header is cut short");
    const uint32_t version = reader.U32(4);
    if (version != kReplayVersion)
        throw ReplayError("format version " + std::to_string(version) + ", this client plays version " +
                          std::to_string(kReplayVersion));
    header.ownUnitId = reader.U64(8);
    header.startTimeMs = static_cast<int64_t>(reader.U64(16));
    const size_t nameBytes = reader.U16(24);
    if (nameBytes == 0 || nameBytes > kMaxMapNameBytes)
        throw ReplayError("the map name's length " + std::to_string(nameBytes) + " is not within 1.." +
                          std::to_string(kMaxMapNameBytes));
    // Cannot wrap below zero, as the fixed header is known to be there. A 30-byte file leaves 4
    // bytes, too few for a name of 10.
    if (file.size() - kReplayFixedHeaderBytes < nameBytes)
        throw ReplayError("the header is cut short");
    header.mapName = std::string(reader.Text(kReplayFixedHeaderBytes, nameBytes));
    if (!IsPrintable(header.mapName))
        throw ReplayError("the map name is not printable text");
    offset = kReplayFixedHeaderBytes + nameBytes;
}

// Counts frames from 1 and names the one at `offset`, so both counters may move on only after a
// frame has passed its checks.
void ReplayReader::FrameFault(const std::string& what) const
{
    throw ReplayError("frame " + std::to_string(framesRead + 1) + " at byte " + std::to_string(offset) + " " + what);
}

// A return of 0 has two meanings that cutShort tells apart: a clean end exactly at the file's last
// byte, or a frame the file does not finish. Once set, cutShort makes further calls return 0 too.
// rawSize is written only on success.
size_t ReplayReader::FrameExtent(size_t& rawSize)
{
    if (cutShort || offset == file.size())
        return 0;
    const std::span<const uint8_t> rest(file.data() + offset, file.size() - offset);
    if (rest.size() < 4) {
        cutShort = true;
        return 0;
    }
    if (ByteReader(rest).U32(0) != kZstdFrameMagic)
        FrameFault("is not a zstd frame");
    // Finds the frame's end from its block headers, without unpacking.
    const size_t compressed = ZSTD_findFrameCompressedSize(rest.data(), rest.size());
    if (ZSTD_isError(compressed)) {
        // The frame's blocks run past the end of the file: the writer was stopped mid-frame.
        if (ZSTD_getErrorCode(compressed) == ZSTD_error_srcSize_wrong) {
            cutShort = true;
            return 0;
        }
        FrameFault(std::string("is damaged (") + ZSTD_getErrorName(compressed) + ")");
    }
    const unsigned long long contentSize = ZSTD_getFrameContentSize(rest.data(), compressed);
    if (contentSize == ZSTD_CONTENTSIZE_UNKNOWN || contentSize == ZSTD_CONTENTSIZE_ERROR)
        FrameFault("does not give its size");
    if (contentSize > kMaxFrameBytes)
        FrameFault("says it holds " + std::to_string(contentSize) + " bytes, more than " + Megabytes(kMaxFrameBytes));
    // The sum cannot overflow, because the check above has already limited contentSize. A total of
    // exactly kMaxReplayRawBytes still passes.
    if (rawBytes + contentSize > kMaxReplayRawBytes)
        FrameFault("unpacks the replay past " + Megabytes(kMaxReplayRawBytes));
    rawSize = static_cast<size_t>(contentSize);
    return compressed;
}

bool ReplayReader::NextFrame(std::vector<ReplayRecord>& records)
{
    size_t rawSize = 0;
    const size_t compressed = FrameExtent(rawSize);
    if (compressed == 0)
        return false;
    std::unique_ptr<ZSTD_DCtx, FreeDCtx> context(ZSTD_createDCtx());
    if (!context)
        throw ReplayError("ZSTD_createDCtx failed");
    // The allocation is bounded by FrameExtent's limit. A frame that unpacks to more than it
    // declared makes the library return an error instead of writing past raw.
    std::vector<uint8_t> raw(rawSize);
    const size_t size = ZSTD_decompressDCtx(context.get(), raw.data(), raw.size(), file.data() + offset, compressed);
    if (ZSTD_isError(size))
        FrameFault(std::string("is damaged (") + ZSTD_getErrorName(size) + ")");
    if (size != raw.size())
        FrameFault("holds " + std::to_string(size) + " bytes, not the " + std::to_string(raw.size()) + " it says");
    // Runs before the counters advance, so that a fault names this frame. Records appended before
    // a fault stay in `records`.
    ReadRecords(raw, records);
    rawBytes += raw.size();
    offset += compressed;
    ++framesRead;
    return true;
}

bool ReplayReader::SkipFrame()
{
    size_t rawSize = 0;
    const size_t compressed = FrameExtent(rawSize);
    if (compressed == 0)
        return false;
    // Kept before offset moves on, so that PeekReplay can return to this frame.
    lastSkipped = offset;
    rawBytes += rawSize;
    offset += compressed;
    ++framesRead;
    return true;
}

// A frame holds whole records: one cut off inside a frame is damage, not a cut file.
void ReplayReader::ReadRecords(std::span<const uint8_t> raw, std::vector<ReplayRecord>& records)
{
    ByteReader reader(raw);
    while (reader.Remaining() > 0) {
        if (!reader.Has(kRecordHeaderBytes))
            FrameFault("ends inside a record's header");
        const uint32_t timeMs = reader.ReadU32();
        const uint32_t size = reader.ReadU32();
        if (size == 0 || size > kMaxPacketBytes)
            FrameFault("has a record of " + std::to_string(size) + " bytes, not within 1.." +
                       std::to_string(kMaxPacketBytes));
        if (!reader.Has(size))
            FrameFault("ends inside a record of " + std::to_string(size) + " bytes");
        // lastTimeMs outlives the call, so the order also holds from one frame to the next. After
        // 1200 ms, another 1200 passes and 1199 throws.
        if (timeMs < lastTimeMs)
            FrameFault("has a record at " + std::to_string(timeMs) + " ms after one at " + std::to_string(lastTimeMs) +
                       " ms");
        lastTimeMs = timeMs;
        const auto packet = reader.ReadBytes(size);
        const auto* first = reinterpret_cast<const uint8_t*>(packet.data());
        // The record gets its own copy, as NextFrame's buffer is gone when it returns.
        records.push_back({timeMs, std::vector<uint8_t>(first, first + size)});
    }
}

ReplaySummary SummariseReplay(std::vector<uint8_t> file)
{
    ReplayReader reader(std::move(file));
    ReplaySummary summary;
    summary.header = reader.Header();
    std::vector<ReplayRecord> records;
    while (reader.NextFrame(records)) {
        summary.records += records.size();
        // A frame without records leaves the length found so far.
        if (!records.empty())
            summary.lengthMs = records.back().timeMs;
        // NextFrame appends, so without this, frames of 3 and 2 records would count as 3 + 5.
        records.clear();
    }
    summary.frames = reader.FramesRead();
    summary.cutShort = reader.IsCutShort();
    if (summary.frames == 0)
        throw ReplayError("no whole frame: the file was cut short");
    return summary;
}

ReplaySummary PeekReplay(std::vector<uint8_t> file)
{
    ReplayReader reader(std::move(file));
    ReplaySummary summary;
    summary.header = reader.Header();
    while (reader.SkipFrame()) {
    }
    // The results are saved before the last frame is read again, as that raises the frame count
    // and needs cutShort reset.
    summary.frames = reader.FramesRead();
    summary.cutShort = reader.IsCutShort();
    if (summary.frames == 0)
        throw ReplayError("no whole frame: the file was cut short");
    // Only the last whole frame is unpacked, for the time of its last record.
    reader.offset = reader.lastSkipped;
    // While this is set, FrameExtent returns 0 and the last whole frame would not be read.
    reader.cutShort = false;
    std::vector<ReplayRecord> records;
    reader.NextFrame(records);
    summary.records = records.size();
    if (!records.empty())
        summary.lengthMs = records.back().timeMs;
    return summary;
}

// Drops the part of a second: 125999 ms gives 125 s, shown as 02:05, and 6000000 ms gives 100:00.
std::string FormatReplayTime(int64_t ms)
{
    const int64_t seconds = std::max<int64_t>(0, ms) / 1000;
    auto two = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return two(seconds / 60) + ":" + two(seconds % 60);
}

} // namespace Dravo
