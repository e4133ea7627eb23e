// Resolves asset paths against the mounted archives, first mounted first.
#include "assets/AssetManager.h"

#include <stdexcept>

namespace Dravo {

// Resets each archive by hand because the standard leaves the order in which a vector destroys its
// elements unspecified.
AssetManager::~AssetManager()
{
    // Archives go in mount order.
    for (std::unique_ptr<PakArchive>& archive : archives)
        archive.reset();
}

void AssetManager::MountArchive(std::string path)
{
    archives.push_back(LoadPak(std::move(path)));
}

std::vector<uint8_t> AssetManager::LoadAsset(std::string path) const
{
    // Contains is asked first because Read returns an empty vector both for a missing path and for
    // a zero-length asset.
    for (const std::unique_ptr<PakArchive>& archive : archives)
        if (archive->Contains(path))
            return archive->Read(path);
    throw std::runtime_error("Failed to load asset <" + path + ">");
}

std::list<std::string> AssetManager::LoadAssetLines(std::string path) const
{
    // The temporary vector lives until the call returns, so the span stays valid; the returned
    // lines own their bytes.
    return SplitAssetLines(LoadAsset(std::move(path)));
}

std::list<std::string> SplitAssetLines(std::span<const uint8_t> bytes)
{
    std::list<std::string> lines;
    std::string line;
    for (uint8_t byte : bytes) {
        if (byte == '\n' || byte == '\r') {
            // In "a\r\n\r\nb" the CR stores "a" and the next three terminators find an empty line,
            // giving "a", "b".
            if (!line.empty())
                lines.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it must be cleared before reuse.
            line.clear();
            continue;
        }
        line.push_back(static_cast<char>(byte));
    }
    // Keeps a last line that has no terminator.
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

} // namespace Dravo
