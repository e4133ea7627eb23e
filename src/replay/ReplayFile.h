// The replay file: an uncompressed header, then zstd frames, each holding whole records (arrival
// time in ms since the match began, packet bytes). A file cut at any byte reads up to its last
// whole frame; no size in the file can make the reader read past its data or decompress more
// than kMaxFrameBytes per frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Dravo {

// Header, little-endian:
//   0  "VRPL"            magic
//   4  uint32            format version (kReplayVersion)
//   8  uint64            the unit the recording player controlled (0: not known)
//  16  int64             match start, ms since 1970-01-01 UTC
//  24  uint16            n, the map name's length, 1..kMaxMapNameBytes
//  26  n bytes           map name (printable ASCII)
// Records inside a frame: uint32 time ms, uint32 size (1..kMaxPacketBytes), size bytes of packet.
constexpr char kReplayMagic[4] = {'V', 'R', 'P', 'L'};
constexpr uint32_t kReplayVersion = 1;
constexpr size_t kReplayFixedHeaderBytes = 26;
constexpr size_t kMaxMapNameBytes = 64;
constexpr size_t kRecordHeaderBytes = 8;
constexpr size_t kMaxPacketBytes = 64 * 1024;
// A frame decompresses to at most this; the writer closes its frames at a quarter of it.
constexpr size_t kMaxFrameBytes = 4 * 1024 * 1024;
// A whole replay unpacks to at most this (a long match takes a few hundred MB).
constexpr uint64_t kMaxReplayRawBytes = 1024ull * 1024 * 1024;
// Larger files are refused before they are read into memory.
constexpr uintmax_t kMaxReplayFileBytes = 512ull * 1024 * 1024;

struct ReplayHeader {
    std::string mapName = "map1";
    uint64_t ownUnitId = 0;
    int64_t startTimeMs = 0;
};

struct ReplayRecord {
    uint32_t timeMs = 0; // since the match began
    std::vector<uint8_t> packet;
};

// Why a file cannot be played; what() is the reason shown after "Cannot play <name>: ".
class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Writing ----

// The header's bytes. Throws std::invalid_argument for a map name of the wrong length.
std::vector<uint8_t> EncodeReplayHeader(const ReplayHeader& header);
// Appends one record to the raw bytes of a frame being filled.
void AppendReplayRecord(std::vector<uint8_t>& frame, uint32_t timeMs, std::span<const uint8_t> packet);
// One zstd frame of the raw records, with their size and a checksum in it.
std::vector<uint8_t> CompressReplayFrame(std::span<const uint8_t> records);

// ---- Reading ----

// The whole file at `path`. Throws ReplayError "cannot open the file" or "the file is larger
// than 512 MB".
std::vector<uint8_t> ReadReplayFile(const std::filesystem::path& path);

// Reads a replay from its bytes, frame by frame.
struct ReplaySummary;

class ReplayReader {
public:
    // Checks the header. Throws ReplayError naming what is wrong with it.
    explicit ReplayReader(std::vector<uint8_t> file);

    const ReplayHeader& Header() const { return header; }
    // Appends the next frame's records to `records`; false when no whole frame is left. A frame
    // cut off by the end of the file ends the replay (IsCutShort); any other damage throws
    // ReplayError with the frame's number and offset.
    bool NextFrame(std::vector<ReplayRecord>& records);
    // The file ended inside a frame: it was cut short.
    bool IsCutShort() const { return cutShort; }
    size_t FramesRead() const { return framesRead; }
    // Checks the next frame's place and declared size and steps over it without unpacking it;
    // false and throws as NextFrame does.
    bool SkipFrame();

private:
    friend ReplaySummary PeekReplay(std::vector<uint8_t> file);

    // The compressed size of the frame at `offset`, with its unpacked size in `rawSize`, after
    // the checks that need no unpacking; 0 when no whole frame is left.
    size_t FrameExtent(size_t& rawSize);
    [[noreturn]] void FrameFault(const std::string& what) const;
    void ReadRecords(std::span<const uint8_t> raw, std::vector<ReplayRecord>& records);

    std::vector<uint8_t> file;
    ReplayHeader header;
    size_t offset = 0;      // of the next frame
    size_t lastSkipped = 0; // offset of the frame SkipFrame last stepped over
    size_t framesRead = 0;
    uint64_t rawBytes = 0; // unpacked so far
    uint32_t lastTimeMs = 0;
    bool cutShort = false;
};

// What a whole pass over a replay finds; every frame is read and checked.
struct ReplaySummary {
    ReplayHeader header;
    uint32_t lengthMs = 0; // arrival time of the last record
    size_t records = 0;
    size_t frames = 0;
    bool cutShort = false;
};

// Reads every frame of `file`. Throws ReplayError as the reader does, and "no whole frame: the
// file was cut short" for a file without one.
ReplaySummary SummariseReplay(std::vector<uint8_t> file);

// The header and length of `file` for a listing: frames are stepped over, only the last whole
// one is unpacked (`records` counts only its records). Damage inside earlier frames shows when
// the file is played. Throws as SummariseReplay does for the header and a file without a frame.
ReplaySummary PeekReplay(std::vector<uint8_t> file);

// "mm:ss" of `ms` of match time (minutes may pass 59; negative counts as 0).
std::string FormatReplayTime(int64_t ms);

} // namespace Dravo
