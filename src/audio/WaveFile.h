// Reads a RIFF "WAVE" file: its 18-byte format record and its whole "data" chunk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Dravo {

// The format record of a "fmt " chunk, little-endian on disk; fields a short chunk
// does not reach stay 0.
struct WaveFormat {
    uint16_t formatTag = 0;      // 1 integer PCM, 3 IEEE float
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t cbSize = 0;
};
inline constexpr size_t kWaveFormatSize = 18;

struct WaveSound {
    WaveFormat format;
    std::vector<std::byte> samples;
};

// The format and samples of the file at path, or nothing when it cannot be opened, is
// not RIFF "WAVE", lacks "fmt " or "data", or its "data" runs past the end of the file.
// The format is not judged here: the output decides what it can play.
std::optional<WaveSound> ReadWaveFile(const std::string& path);

// The same from the bytes of a whole file.
std::optional<WaveSound> ParseWaveFile(std::span<const std::byte> file);

} // namespace Dravo
