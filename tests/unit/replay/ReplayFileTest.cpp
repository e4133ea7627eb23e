// The replay file written and read back; files cut at every byte; a table of damaged files, each
// with its reason; the recorder (frames by time, the own unit, a full disk); the folder.
#include "replay/ReplayFile.h"
#include "replay/ReplayFolder.h"
#include "replay/ReplayRecorder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace Dravo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A packet of `size` bytes: type, reserved word, size field, then a fill byte.
Bytes Packet(uint32_t type, size_t size, uint8_t fill = 0xab)
{
    Bytes bytes(size, fill);
    // Little-endian, lowest byte first: type 19 gives 19, 0, 0, 0. Unlike the loops below, this
    // one has no bound check, so `size` must be at least 4.
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(type >> (8 * i));
    for (int i = 4; i < 16 && i < int(size); ++i)
        bytes[i] = 0;
    // The size field takes bytes 8 to 15, so a 24-byte packet has 24 at byte 8 and zeros after it.
    // The cast to 64 bits keeps shifts up to 56 defined where size_t is narrower.
    for (int i = 0; i < 8 && 8 + i < int(size); ++i)
        bytes[8 + i] = uint8_t(uint64_t(size) >> (8 * i));
    return bytes;
}

void Append(Bytes& to, const Bytes& more)
{
    // `more` must be a different vector from `to`: inserting a vector's own range into itself is
    // undefined.
    to.insert(to.end(), more.begin(), more.end());
}

// A header and three frames of records at 0..2900 ms; `frameEnds` gets the byte after each frame.
Bytes SmallReplay(std::vector<size_t>* frameEnds = nullptr, std::vector<ReplayRecord>* written = nullptr)
{
    ReplayHeader header;
    header.ownUnitId = 1234;
    header.startTimeMs = 1765000000000;
    Bytes file = EncodeReplayHeader(header);
    uint32_t time = 0;
    for (int frame = 0; frame < 3; ++frame) {
        Bytes raw;
        // `time` runs on across the frames: they start at 0, 1000 and 2000 ms, and the last of the
        // twelve records is at 2750 ms.
        for (int i = 0; i < 4; ++i, time += 250) {
            // Sizes run 16, 24, 32, 40, so records differ in length within a frame. The fill
            // differs for each frame and index but shows only from byte 16 on, so the 16-byte
            // packet carries none of it.
            const Bytes packet = Packet(7 + i, 16 + 8 * i, uint8_t(frame * 16 + i));
            AppendReplayRecord(raw, time, packet);
            if (written)
                written->push_back({time, packet});
        }
        Append(file, CompressReplayFrame(raw));
        // Taken after the append, so each entry is also where the next frame starts, and the last
        // one equals the file's size.
        if (frameEnds)
            frameEnds->push_back(file.size());
    }
    return file;
}

// Collects the records of the remaining frames in one vector. NextFrame adds to what is there and
// returns false when no whole frame is left; the reader's counters and cut-short flag are
// meaningful to check after that.
std::vector<ReplayRecord> ReadAll(ReplayReader& reader)
{
    std::vector<ReplayRecord> records;
    while (reader.NextFrame(records)) {
    }
    return records;
}

// ---- Writing and reading ----------------------------------------------------------------

TEST(ReplayFile, RecordsReadBackAsWritten)
{
    std::vector<ReplayRecord> written;
    ReplayReader reader(SmallReplay(nullptr, &written));
    EXPECT_EQ(reader.Header().mapName, "map1");
    EXPECT_EQ(reader.Header().ownUnitId, 1234u);
    EXPECT_EQ(reader.Header().startTimeMs, 1765000000000);
    const std::vector<ReplayRecord> read = ReadAll(reader);
    // An ASSERT, because the loop indexes both vectors and must not run when their sizes differ.
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].timeMs, written[i].timeMs) << i;
        EXPECT_EQ(read[i].packet, written[i].packet) << i;
    }
    EXPECT_FALSE(reader.IsCutShort());
    EXPECT_EQ(reader.FramesRead(), 3u);

    const ReplaySummary summary = SummariseReplay(SmallReplay());
    // Length is the time of the last record, 11 * 250 = 2750 ms, not a count of whole seconds.
    EXPECT_EQ(summary.lengthMs, 2750u);
    EXPECT_EQ(summary.records, 12u);
}

// Cut at any byte, a file plays up to its last whole frame; cut before the first frame is
// whole it is refused with its reason.
TEST(ReplayFile, FileCutAtAnyByteReadsUpToItsLastWholeFrame)
{
    std::vector<size_t> frameEnds;
    const Bytes file = SmallReplay(&frameEnds);
    // The fixed part plus the four letters of "map1": 30 bytes, where the first frame begins.
    const size_t headerBytes = kReplayFixedHeaderBytes + 4;
    for (size_t cut = 0; cut < file.size(); ++cut) {
        const Bytes part(file.begin(), file.begin() + cut);
        size_t whole = 0;
        // Counts the frames that end at or before the cut. The cut stays below the file's size, so
        // the last frame is never whole here and `whole` is at most 2.
        while (whole < frameEnds.size() && frameEnds[whole] <= cut)
            ++whole;
        if (whole == 0) {
            EXPECT_THROW(PeekReplay(part), ReplayError) << "cut at " << cut;
            try {
                SummariseReplay(part);
                ADD_FAILURE() << "cut at " << cut << " was accepted";
            } catch (const ReplayError& error) {
                // The reason depends on how far the file got: 3 bytes are too few to recognise it,
                // 4 to 29 stop inside the header, and from 30 on the header is whole but the first
                // frame is not.
                const std::string expected = cut < 4                 ? "not a replay file"
                                             : cut < headerBytes     ? "the header is cut short"
                                                                     : "no whole frame: the file was cut short";
                EXPECT_EQ(error.what(), expected) << "cut at " << cut;
            }
            continue;
        }
        const ReplaySummary summary = SummariseReplay(part);
        EXPECT_EQ(summary.frames, whole) << "cut at " << cut;
        EXPECT_EQ(summary.records, 4 * whole) << "cut at " << cut;
        // A cut exactly at a frame's end looks like a finished file, so it is not reported as cut
        // short; one byte more leaves a partial frame and is.
        EXPECT_EQ(summary.cutShort, cut != frameEnds[whole - 1]) << "cut at " << cut;
        // The listing's quick look, which unpacks only the last whole frame, finds the same length.
        EXPECT_EQ(PeekReplay(part).lengthMs, summary.lengthMs) << "cut at " << cut;
    }
}

// ---- Damaged files ----------------------------------------------------------------------

// One raw frame compressed after the header of SmallReplay.
Bytes WithFrame(const Bytes& raw)
{
    // The default header also names "map1", so the frame starts at byte 30, as the expected
    // messages say.
    Bytes file = EncodeReplayHeader({});
    Append(file, CompressReplayFrame(raw));
    return file;
}

// Builds a record by hand: time and size as little-endian words, then zero bytes. `size` is only
// what the record claims; `actualBytes` is what follows, so the two can disagree, as in 4000
// claimed with 16 present.
Bytes RawRecord(uint32_t time, uint32_t size, size_t actualBytes)
{
    Bytes raw(8 + actualBytes, 0);
    for (int i = 0; i < 4; ++i) {
        raw[i] = uint8_t(time >> (8 * i));
        raw[4 + i] = uint8_t(size >> (8 * i));
    }
    return raw;
}

TEST(ReplayFile, DamagedFilesAreRefusedWithTheirReason)
{
    const Bytes good = SmallReplay();
    const size_t firstFrame = kReplayFixedHeaderBytes + 4;
    // Each case damages its own copy, so `good` stays intact for the next one.
    auto changed = [&](std::function<void(Bytes&)> change) {
        Bytes file = good;
        change(file);
        return file;
    };
    // 70 records of 8 + 65536 bytes make 4588080 bytes, over the 4194304 of 4 MB, although each
    // record by itself is within its limit.
    Bytes oversized;
    for (int i = 0; i < 70; ++i)
        AppendReplayRecord(oversized, 0, Packet(11, kMaxPacketBytes));
    // One millisecond back is enough to be refused. Equal times are fine: the recorder's test
    // reads back two records for each step.
    Bytes backwards;
    AppendReplayRecord(backwards, 500, Packet(11, 16));
    AppendReplayRecord(backwards, 499, Packet(11, 16));

    // In the header, byte 4 is the low byte of the version, bytes 24 and 25 hold the name's length
    // and byte 26 is the name's first letter. Changes to these offsets must follow any change of
    // the header's layout.
    const struct {
        const char* name;
        Bytes file;
        std::string reason;
    } cases[] = {
        {"empty file", {}, "not a replay file"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a replay file"},
        {"other version", changed([](Bytes& f) { f[4] = 2; }), "format version 2, this client plays version 1"},
        {"map name of 0 bytes", changed([](Bytes& f) { f[24] = 0; }), "the map name's length 0 is not within 1..64"},
        {"map name of 65535 bytes", changed([](Bytes& f) { f[24] = f[25] = 0xff; }),
         "the map name's length 65535 is not within 1..64"},
        {"map name not text", changed([](Bytes& f) { f[26] = 7; }), "the map name is not printable text"},
        {"header only", EncodeReplayHeader({}), "no whole frame: the file was cut short"},
        {"garbage after the header", changed([&](Bytes& f) { f[firstFrame] ^= 0xff; }),
         "frame 1 at byte 30 is not a zstd frame"},
        {"a byte changed inside a frame", changed([&](Bytes& f) { f[firstFrame + 20] ^= 0x5a; }), "frame 1 at byte 30 "},
        {"frame over 4 MB", WithFrame(oversized), "frame 1 at byte 30 says it holds 4588080 bytes, more than 4 MB"},
        {"record of 0 bytes", WithFrame(RawRecord(0, 0, 0)), "frame 1 at byte 30 has a record of 0 bytes, not within 1..65536"},
        {"record over 64 KB", WithFrame(RawRecord(0, 70000, 16)),
         "frame 1 at byte 30 has a record of 70000 bytes, not within 1..65536"},
        {"record past its frame", WithFrame(RawRecord(0, 4000, 16)), "frame 1 at byte 30 ends inside a record of 4000 bytes"},
        {"record header cut", WithFrame(Bytes{1, 2, 3}), "frame 1 at byte 30 ends inside a record's header"},
        {"time going back", WithFrame(backwards), "frame 1 at byte 30 has a record at 499 ms after one at 500 ms"},
    };
    for (const auto& c : cases) {
        try {
            SummariseReplay(c.file);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ReplayError& error) {
            // Only the start of the message is compared, so a case can give a shorter reason. The
            // byte changed inside a frame needs this: its case fixes where the damage is, not how
            // it is described.
            EXPECT_EQ(std::string(error.what()).substr(0, c.reason.size()), c.reason) << c.name << ": " << error.what();
        }
    }
}

TEST(ReplayFile, MissingFileIsRefused)
{
    EXPECT_THROW(ReadReplayFile("no/such/replay.vrp"), ReplayError);
}

// ---- Recorder ---------------------------------------------------------------------------

// A folder of the test's own, removed after it.
class InTempFolder : public ::testing::Test {
protected:
    // Must stay declared before `folder`, which refers to its path: members are initialised in the
    // order of declaration.
    Testing::TempFolder temp{"replay_test"};
    const fs::path& folder = temp.Path();
};

using ReplayRecorderTest = InTempFolder;

// Two seconds of 60 frames a second: frames close by match time, the own unit reaches the
// header, and every record reads back with its time.
TEST_F(ReplayRecorderTest, WritesFramesOfOneSecondAndTheOwnUnit)
{
    const fs::path path = folder / "a.vrp";
    std::ostringstream err;
    std::vector<ReplayRecord> written;
    {
        // The header starts with own unit 0; the 77 read back below can only come from the
        // recorded packet.
        ReplayRecorder recorder(path, {"map1", 0, 42}, err);
        Bytes unitId = Packet(19, 24, 0);
        // The unit's id starts at byte 16, right after the packet header; the zero fill leaves its
        // other bytes 0, so the id reads as 77.
        unitId[16] = 77;
        recorder.Record(3, unitId);
        written.push_back({3, unitId});
        for (int step = 0; step < 120; ++step) {
            // Multiplying before dividing keeps the steps from drifting: 5, 21, 38, 55 and so on
            // up to 1988 ms.
            const uint32_t time = 5 + step * 50 / 3;
            for (const Bytes& packet : {Packet(11, 16), Packet(8, 36, uint8_t(step))}) {
                recorder.Record(time, packet);
                written.push_back({time, packet});
            }
        }
        // The block ends here so that the recorder is destroyed, and its last, unfilled second
        // written, before the file is read.
        EXPECT_TRUE(recorder.IsRecording());
    }
    EXPECT_EQ(err.str(), "");
    ReplayReader reader(ReadReplayFile(path));
    EXPECT_EQ(reader.Header().ownUnitId, 77u);
    EXPECT_EQ(reader.Header().startTimeMs, 42);
    const auto read = ReadAll(reader);
    // Records from 3 to 1988 ms span just under two seconds: one frame closes on the way, the
    // second at the recorder's end.
    EXPECT_EQ(reader.FramesRead(), 2u);
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].timeMs, written[i].timeMs);
        EXPECT_EQ(read[i].packet, written[i].packet);
    }
}

// A full disk: one line, recording stops, later records are dropped without a word.
TEST_F(ReplayRecorderTest, FullDiskGivesOneLineAndStops)
{
    std::ostringstream err;
    {
        // On Linux this device opens normally but fails each write with "no space left", so the
        // error comes from writing and not from creating the file.
        ReplayRecorder recorder("/dev/full", {}, err);
        for (int i = 0; i < 5000; ++i)
            recorder.Record(i * 17, Packet(8, 36, uint8_t(i)));
    }
    // 5000 records at 17 ms cover about 85 seconds, many frames' worth, yet the whole output is
    // this one line, the recorder's destruction included.
    EXPECT_EQ(err.str(), "Replay recording stopped: cannot write /dev/full: No space left on device\n");

    std::ostringstream missing;
    ReplayRecorder recorder(folder / "no" / "such" / "folder.vrp", {}, missing);
    recorder.Record(0, Packet(11, 16));
    EXPECT_FALSE(recorder.IsRecording());
    // Only the start is matched, as the path that follows lies in a temporary folder whose name
    // varies.
    EXPECT_NE(missing.str().find("Replay recording stopped: cannot create "), std::string::npos) << missing.str();
}

// ---- Folder -----------------------------------------------------------------------------

using ReplayFolderTest = InTempFolder;

TEST_F(ReplayFolderTest, NamesByLocalTimeAndKeepsTheNewest)
{
    const fs::path replays = folder / "replays";
    const fs::path first = NewReplayPath(replays, 1765813394000);
    EXPECT_TRUE(fs::is_directory(replays));
    EXPECT_EQ(first.extension(), ".vrp");
    // Only the length is compared, because the digits depend on the time zone of the machine.
    EXPECT_EQ(first.filename().string().size(), std::string("2025-12-15_16-23-14.vrp").size());
    // NewReplayPath makes the folder but not the file. Creating it here makes the same start time
    // collide, which brings the "_2".
    std::ofstream(first) << "x";
    const fs::path second = NewReplayPath(replays, 1765813394000);
    EXPECT_EQ(second.stem().string(), first.stem().string() + "_2");

    // 25 replays written a minute apart, and a file that is not a replay.
    const auto base = fs::file_time_type::clock::now();
    for (int i = 0; i < 25; ++i) {
        const fs::path p = replays / ("r" + std::to_string(100 + i) + ".vrp");
        std::ofstream(p) << std::string(size_t(i), 'x');
        // The temporary stream above is closed by the end of its statement; a later close could
        // flush and reset this time. Explicit times give a clear order to files written almost at
        // once.
        fs::last_write_time(p, base + std::chrono::minutes(i));
    }
    std::ofstream(replays / "notes.txt") << "keep me";
    // Leaves exactly the 25 numbered replays, so keeping 20 removes 5, r100 to r104.
    fs::remove(first);
    EXPECT_EQ(PruneReplays(replays, kReplaysKept), 5u);
    const auto left = ListReplays(replays);
    ASSERT_EQ(left.size(), 20u);
    EXPECT_EQ(left.front().name, "r124.vrp");
    // File i holds i bytes, so the newest, r124, has 24: the size shows that name and file belong
    // together.
    EXPECT_EQ(left.front().bytes, 24u);
    EXPECT_EQ(left.back().name, "r105.vrp");
    EXPECT_TRUE(fs::exists(replays / "notes.txt"));
    // A folder that does not exist lists as empty instead of throwing.
    EXPECT_TRUE(ListReplays(folder / "missing").empty());
}

} // namespace
} // namespace Dravo
