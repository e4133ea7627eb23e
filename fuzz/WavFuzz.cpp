// fuzz_wav: the chunk walk over a WAV file's bytes.
#include "audio/WaveFile.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace Dravo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<WaveSound> sound = ParseWaveFile(std::as_bytes(std::span(data, size)));
    // The samples are a copy of the "data" chunk, which lies inside the file.
    if (sound && sound->samples.size() > size)
        std::abort();
    return 0;
}
