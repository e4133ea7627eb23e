// The chunk walk over WAV files: what it finds, and the files it refuses.
#include "audio/WaveFile.h"

#include "support/WaveFixtures.h"

#include <gtest/gtest.h>

using namespace Dravo;
using namespace WaveFixtures;

namespace {

// Builds small WAV files in memory, some well formed and some damaged, writes them to a scratch
// folder and reads them back through ReadWaveFile. A table of these cases drives the main test,
// which first compares whether the file was accepted and then, for accepted ones, the format
// fields and the amount of sample data. Rows for refused files stop after the flag, because the
// expected values default to 0 and are not looked at. Two further tests check exact field values
// and sample bytes, and paths that cannot be read as a file.
struct ReadCase {
    const char* name;
    Bytes file;
    bool readable;
    uint16_t channels = 0; // expected when readable
    uint16_t bits = 0;
    size_t dataSize = 0;
    uint16_t cbSize = 0;
};

// Joins the parts as they are, adding no header or padding, so a case can nest chunks or put bytes
// ahead of the RIFF header.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<ReadCase> Cases()
{
    const Bytes fmt = Chunk("fmt ", Format(1, 2, 44100, 16));
    const Bytes data = Chunk("data", Bytes(400, 0x11));
    const Bytes shortFmt = Format(1, 1, 8000, 8);
    // A LIST chunk with a chunk of its own inside. The walk has to step over the whole of it by
    // its size to land on the next top-level chunk.
    const Bytes list = Chunk("LIST", Concat({{'I', 'N', 'F', 'O'}, Chunk("INAM", Bytes(10, 'x'))}));
    // The third argument overrides the size written in the header: it claims 5000 bytes where 100
    // follow.
    Bytes truncated = Riff("WAVE", {fmt, Chunk("data", Bytes(100, 1), 5000)});
    Bytes cutHeader = Riff("WAVE", {fmt, data});
    // Keeps the 12 bytes of RIFF header and form type, the whole format chunk, and 5 of the 8
    // bytes of the next chunk header, so its size field is cut short.
    cutHeader.resize(12 + fmt.size() + 5); // ends inside the "data" header
    // Chunk order does not matter and empty sample data is accepted, but both chunks must be
    // present and must fit in the file. The size 0xFFFFFFFF guards the bounds check against
    // wrapping: in 32-bit arithmetic, adding 8 to it gives 7, which would look as if it fits.
    return {
        {"plain PCM", Riff("WAVE", {fmt, data}), true, 2, 16, 400, 0},
        {"LIST between fmt and data", Riff("WAVE", {fmt, list, data}), true, 2, 16, 400, 0},
        {"data before fmt", Riff("WAVE", {data, fmt}), true, 2, 16, 400, 0},
        {"fmt longer than the record", Riff("WAVE", {Chunk("fmt ", Format(0xFFFE, 1, 8000, 16, 22)), data}), true,
         1, 16, 400, 22},
        {"fmt of 16 bytes leaves cbSize 0",
         Riff("WAVE", {Chunk("fmt ", Bytes(shortFmt.begin(), shortFmt.begin() + 16)), data}),
         true, 1, 8, 400, 0},
        {"empty data", Riff("WAVE", {fmt, Chunk("data", {})}), true, 2, 16, 0, 0},
        {"form type not WAVE", Riff("AVI ", {fmt, data}), false},
        {"data claims more than the file holds", truncated, false},
        {"data size near 4 GiB", Riff("WAVE", {fmt, Chunk("data", Bytes(8, 0), 0xFFFFFFFF)}), false},
        {"no data chunk", Riff("WAVE", {fmt, list}), false},
        {"no fmt chunk", Riff("WAVE", {list, data}), false},
        {"fmt runs past the end", Riff("WAVE", {Chunk("fmt ", Bytes(6, 0), 18)}), false},
        {"first chunk not RIFF", Concat({fmt, Riff("WAVE", {fmt, data})}), false},
        {"file ends inside a chunk header", cutHeader, false},
        {"RIFF without form type", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}, false},
        {"empty file", {}, false},
    };
}

} // namespace

TEST(WaveFile, ReadsWhatTheChunkWalkFindsAndRefusesTheRest)
{
    ScratchDir dir;
    for (const ReadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::optional<WaveSound> sound = ReadWaveFile(dir.Write("case.wav", c.file));
        // A mismatch here ends the whole test, so the rows after it do not run; the trace names
        // the row at fault.
        ASSERT_EQ(sound.has_value(), c.readable);
        if (!sound)
            continue;
        EXPECT_EQ(sound->format.channels, c.channels);
        EXPECT_EQ(sound->format.bitsPerSample, c.bits);
        EXPECT_EQ(sound->format.cbSize, c.cbSize);
        EXPECT_EQ(sound->samples.size(), c.dataSize);
    }
}

TEST(WaveFile, KeepsFormatFieldsAndSampleBytes)
{
    ScratchDir dir;
    // Six bytes are one and a half frames of 32-bit mono. The reader still returns them all
    // unchanged, so whole frames are not something it enforces.
    const Bytes samples{1, 2, 3, 4, 5, 6};
    const std::optional<WaveSound> sound =
        ReadWaveFile(dir.Write("s.wav", Riff("WAVE", {Chunk("fmt ", Format(3, 1, 48000, 32)), Chunk("data", samples)})));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->format.formatTag, 3);
    EXPECT_EQ(sound->format.samplesPerSec, 48000u);
    // Follows from the format: one channel of 32 bits is 4 bytes a frame, and 48000 frames a
    // second make 192000 bytes.
    EXPECT_EQ(sound->format.avgBytesPerSec, 192000u);
    EXPECT_EQ(sound->format.blockAlign, 4);
    // Must hold before the loop, which indexes the samples read by the length of the expected
    // ones.
    ASSERT_EQ(sound->samples.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t>(sound->samples[i]), samples[i]);
}

TEST(WaveFile, MissingFileIsRefused)
{
    EXPECT_FALSE(ReadWaveFile("no/such/folder/sound.wav"));
    ScratchDir dir;
    // On Linux a folder can be opened for reading and fails only when it is read, so a successful
    // open alone does not prove there is a file.
    EXPECT_FALSE(ReadWaveFile(dir.path.string())); // a folder, not a file
}
