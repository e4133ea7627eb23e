// WAV files built byte by byte for the audio tests, and a scratch folder to write them to.
#pragma once
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace WaveFixtures {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
inline void PutId(Bytes& out, const char* id) { out.insert(out.end(), id, id + 4); }

// A chunk whose header states size (the real payload length unless given).
inline Bytes Chunk(const char* id, const Bytes& payload, int64_t statedSize = -1)
{
    Bytes out;
    PutId(out, id);
    Put32(out, static_cast<uint32_t>(statedSize >= 0 ? statedSize : static_cast<int64_t>(payload.size())));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// "RIFF", its size, the form type, then the chunks one after another.
inline Bytes Riff(const char* form, std::initializer_list<Bytes> chunks)
{
    Bytes body;
    PutId(body, form);
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}

// An 18-byte format record (cbSize 0), plus extra bytes when asked for a longer chunk.
inline Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0)
{
    Bytes out;
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    Put16(out, tag);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * blockAlign);
    Put16(out, blockAlign);
    Put16(out, bits);
    Put16(out, static_cast<uint16_t>(extra));
    out.insert(out.end(), extra, 0xAB);
    return out;
}

// A mono 16-bit sine tone at half of full scale.
inline Bytes Tone16(uint32_t rate, double seconds, double hz = 440.0)
{
    Bytes out;
    const auto count = static_cast<uint32_t>(rate * seconds);
    for (uint32_t i = 0; i < count; ++i) {
        const double s = 0.5 * std::sin(2.0 * M_PI * hz * i / rate);
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0))));
    }
    return out;
}

// A complete mono 16-bit 22050 Hz file of the given length.
inline Bytes PlainWave(double seconds = 0.25)
{
    return Riff("WAVE", {Chunk("fmt ", Format(1, 1, 22050, 16)), Chunk("data", Tone16(22050, seconds))});
}

// A folder of its own per process, removed with the object.
class ScratchDir {
public:
    ScratchDir()
        : path(std::filesystem::temp_directory_path() / ("dravo-audio-test-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Writes the bytes to name inside the folder and returns the file's path.
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const std::filesystem::path file = path / name;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }

    std::filesystem::path path;
};

} // namespace WaveFixtures
