// The chunk walk over a WAV file's bytes, with every read checked against their size.
#include "audio/WaveFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <system_error>
#include <vector>

#include "common/ByteReader.h"

namespace Dravo {
namespace {

// Random access to the file's bytes that refuses any read past their end.
class FileReader {
public:
    explicit FileReader(std::span<const std::byte> bytes) : bytes(bytes) {}

    uint64_t Size() const { return bytes.size(); }

    bool ReadAt(uint64_t position, void* into, size_t count) const
    {
        if (position > bytes.size() || count > bytes.size() - position)
            return false;
        if (count != 0)
            std::memcpy(into, bytes.data() + position, count);
        return true;
    }

private:
    std::span<const std::byte> bytes;
};

struct Chunk {
    uint32_t size = 0;
    uint64_t dataPosition = 0;
};

// Finds the first chunk with the given id, walking from the start of the file. The walk
// steps into a "RIFF" chunk (past its form type) and over any other chunk by its stored
// size, without pad bytes. It ends, not found, after the first chunk when that is not
// "RIFF", or when a header would lie past the end of the file.
std::optional<Chunk> FindChunk(const FileReader& reader, const char (&id)[5])
{
    uint64_t position = 0;
    uint32_t riffSize = 0;
    for (;;) {
        std::byte header[8];
        if (!reader.ReadAt(position, header, sizeof header))
            return std::nullopt;
        uint32_t size = ByteReader(header).U32(4);
        const bool isRiff = std::memcmp(header, "RIFF", 4) == 0;
        if (isRiff) {
            riffSize = size;
            size = 4; // the form type; the walk goes on with the RIFF's sub-chunks
        }
        position += 8;
        if (std::memcmp(header, id, 4) == 0)
            return Chunk{size, position};
        position += size;
        if (riffSize == 0)
            return std::nullopt;
    }
}

WaveFormat ParseFormat(std::span<const std::byte, kWaveFormatSize> record)
{
    ByteReader reader(record);
    WaveFormat format;
    format.formatTag = reader.ReadU16();
    format.channels = reader.ReadU16();
    format.samplesPerSec = reader.ReadU32();
    format.avgBytesPerSec = reader.ReadU32();
    format.blockAlign = reader.ReadU16();
    format.bitsPerSample = reader.ReadU16();
    format.cbSize = reader.ReadU16();
    return format;
}

} // namespace

std::optional<WaveSound> ReadWaveFile(const std::string& path)
{
    // A folder opens like a file but cannot be read.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return std::nullopt;
    const std::streamoff size = file.tellg();
    if (size < 0 || !file.seekg(0))
        return std::nullopt;
    std::vector<std::byte> bytes(static_cast<size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        return std::nullopt;
    return ParseWaveFile(bytes);
}

std::optional<WaveSound> ParseWaveFile(std::span<const std::byte> file)
{
    const FileReader reader(file);

    const std::optional<Chunk> riff = FindChunk(reader, "RIFF");
    char formType[4];
    if (!riff || !reader.ReadAt(riff->dataPosition, formType, sizeof formType) ||
        std::memcmp(formType, "WAVE", 4) != 0)
        return std::nullopt;

    // A longer "fmt " chunk (an extensible format) fills only the 18-byte record.
    const std::optional<Chunk> fmt = FindChunk(reader, "fmt ");
    if (!fmt)
        return std::nullopt;
    std::byte record[kWaveFormatSize] = {};
    if (!reader.ReadAt(fmt->dataPosition, record, std::min<size_t>(fmt->size, kWaveFormatSize)))
        return std::nullopt;

    const std::optional<Chunk> data = FindChunk(reader, "data");
    if (!data || data->size > reader.Size() - std::min(data->dataPosition, reader.Size()))
        return std::nullopt;
    WaveSound sound;
    sound.format = ParseFormat(record);
    sound.samples.resize(data->size);
    if (!reader.ReadAt(data->dataPosition, sound.samples.data(), sound.samples.size()))
        return std::nullopt;
    return sound;
}

} // namespace Dravo
