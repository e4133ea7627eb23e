// Reads .pak archives; every field is range-checked before it is used, so a damaged or
// hostile file is rejected at mount time and later reads never leave the loaded bytes.
#include "assets/PakArchive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/ByteReader.h"

namespace Dravo {

namespace {

constexpr size_t kHeaderBytes = 11; // magic (3) + entry count (4) + header size (4)
constexpr size_t kMinEntryBytes = 12; // path length + offset + size, empty path

[[noreturn]] void Reject(const std::string& name, const std::string& reason)
{
    throw std::runtime_error("Failed to load archive <" + name + ">: " + reason);
}

} // namespace

PakArchive::PakArchive(PakHeader header, std::vector<PakEntry> entries, std::vector<uint8_t> bytes)
    : header(header), entries(std::move(entries)), bytes(std::move(bytes))
{
}

bool PakArchive::Contains(const std::string& path) const
{
    for (const PakEntry& entry : entries)
        if (entry.path == path)
            return true;
    return false;
}

std::vector<uint8_t> PakArchive::Read(const std::string& path) const
{
    for (const PakEntry& entry : entries) {
        if (entry.path != path)
            continue;
        // ParsePak has checked that this range lies inside `bytes`.
        const auto begin = bytes.begin() + (int64_t{header.headerSize} + entry.offset);
        return std::vector<uint8_t>(begin, begin + entry.size);
    }
    return {};
}

std::vector<uint8_t> ReadFileContent(const std::string& path)
{
    // A directory opens like a file here but has no content to read.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw std::runtime_error("Could not load content of file <" + path + ">");
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        throw std::runtime_error("Could not load content of file <" + path + ">");
    const std::streamoff length = file.tellg();
    if (length < 0)
        throw std::runtime_error("Could not load content of file <" + path + ">");
    std::vector<uint8_t> content(static_cast<size_t>(length));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(content.data()), length))
        throw std::runtime_error("Could not load content of file <" + path + ">");
    return content;
}

std::unique_ptr<PakArchive> ParsePak(std::vector<uint8_t> bytes, const std::string& name)
{
    ByteReader reader(bytes);
    if (!reader.Has(kHeaderBytes))
        Reject(name, "file of " + std::to_string(bytes.size()) + " bytes is shorter than the 11-byte header");

    PakHeader header;
    reader.ReadText(3).copy(header.magic, 3);
    header.entryCount = reader.ReadI32();
    header.headerSize = reader.ReadI32();

    // A negative count means an empty table. Each record takes at least 12 bytes, so the
    // reservation is bounded by the file size whatever the count claims.
    std::vector<PakEntry> entries;
    if (header.entryCount > 0)
        entries.reserve(std::min<size_t>(static_cast<size_t>(header.entryCount), reader.Remaining() / kMinEntryBytes));

    const int64_t fileSize = static_cast<int64_t>(bytes.size());
    for (int32_t i = 0; i < header.entryCount; ++i) {
        const std::string which = "entry " + std::to_string(i);
        if (!reader.Has(4))
            Reject(name, "table runs past the end of the file at " + which);
        PakEntry entry;
        entry.pathLength = reader.ReadI32();
        if (entry.pathLength < 0)
            Reject(name, which + " has negative path length " + std::to_string(entry.pathLength));
        if (!reader.Has(static_cast<size_t>(entry.pathLength) + 8))
            Reject(name, "table runs past the end of the file at " + which);
        entry.path = reader.ReadText(static_cast<size_t>(entry.pathLength));
        entry.offset = reader.ReadI32();
        entry.size = reader.ReadI32();
        if (entry.size < 0)
            Reject(name, which + " has negative size " + std::to_string(entry.size));
        const int64_t begin = int64_t{header.headerSize} + entry.offset;
        if (begin < 0 || begin + entry.size > fileSize)
            Reject(name, which + " range [" + std::to_string(begin) + ", " + std::to_string(begin + entry.size) +
                             ") lies outside the file of " + std::to_string(fileSize) + " bytes");
        entries.push_back(std::move(entry));
    }
    return std::make_unique<PakArchive>(header, std::move(entries), std::move(bytes));
}

std::unique_ptr<PakArchive> LoadPak(std::string path)
{
    std::unique_ptr<PakArchive> archive = ParsePak(ReadFileContent(path), path);

    const PakHeader& header = archive->Header();
    std::printf("Magic: %s\n", header.magic);
    std::printf("Entries: %d\n", header.entryCount);
    std::printf("Size: %d\n", header.headerSize);
    for (const PakEntry& entry : archive->Entries())
        std::printf("%d\n", entry.pathLength);
    for (const PakEntry& entry : archive->Entries())
        std::printf("FilePath: %s, Offset: %d, Size: %d\n", entry.path.c_str(), entry.offset, entry.size);
    return archive;
}

} // namespace Dravo
