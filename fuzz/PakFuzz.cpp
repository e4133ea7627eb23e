// fuzz_pak: .pak archives as a mount sees them, then every entry read back by its path.
#include "assets/PakArchive.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

using namespace Dravo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<PakArchive> archive;
    try {
        archive = ParsePak(std::vector<uint8_t>(data, data + size), "fuzz.pak");
    } catch (const std::runtime_error&) {
        return 0; // rejected at mount time, the documented way
    }
    // Every entry that passed the mount must read back within the file, under its own path.
    for (const PakEntry& entry : archive->Entries()) {
        if (!archive->Contains(entry.path) || archive->Read(entry.path).size() > size)
            std::abort();
    }
    return 0;
}
