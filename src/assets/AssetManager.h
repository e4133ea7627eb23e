// The mounted .pak archives; assets are found by path, byte for byte, in mount order.
// Threads: filled on the loading thread, then used only by the main thread; no locks.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assets/PakArchive.h"

namespace Dravo {

class AssetManager {
public:
    AssetManager() = default;
    ~AssetManager();
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    // Loads the archive file and appends it: archives mounted earlier are searched first.
    // Throws the errors of LoadPak; nothing is appended then.
    void MountArchive(std::string path);

    // A copy of the asset from the first archive that holds `path`.
    // Throws std::runtime_error "Failed to load asset <path>" when none does.
    std::vector<uint8_t> LoadAsset(std::string path) const;

    // The asset's non-empty lines in file order; CR and LF both end a line, nothing is trimmed.
    std::list<std::string> LoadAssetLines(std::string path) const;

    size_t ArchiveCount() const { return archives.size(); }

private:
    std::vector<std::unique_ptr<PakArchive>> archives; // mount order = search order
};

// The non-empty lines of an asset's bytes, as LoadAssetLines gives them.
std::list<std::string> SplitAssetLines(std::span<const uint8_t> bytes);

} // namespace Dravo
