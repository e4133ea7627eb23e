// Reads .pak archives: an 11-byte header, a table of named entries and a content area.
// The whole file is held in memory; entries are found by byte-wise path comparison.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Dravo {

struct PakHeader {
    char magic[4] = {'P', 'A', 'K', '\0'}; // three bytes from the file plus a terminator
    int32_t headerSize = 0;                // file offset where the content area begins
    int32_t entryCount = 0;
};

struct PakEntry {
    int32_t pathLength = 0;
    std::string path; // raw bytes, compared exactly
    int32_t offset = 0; // relative to the content area
    int32_t size = 0;
};

// One mounted archive; immutable once built.
class PakArchive {
public:
    PakArchive(PakHeader header, std::vector<PakEntry> entries, std::vector<uint8_t> bytes);

    // True when some entry's path equals `path` byte for byte.
    bool Contains(const std::string& path) const;
    // A fresh copy of the first entry named `path`; empty when there is none.
    std::vector<uint8_t> Read(const std::string& path) const;

    const PakHeader& Header() const { return header; }
    const std::vector<PakEntry>& Entries() const { return entries; }

private:
    PakHeader header;
    std::vector<PakEntry> entries; // table order = search order
    std::vector<uint8_t> bytes;    // the whole file, so entry positions are file offsets
};

// The whole file. Throws std::runtime_error "Could not load content of file <path>".
std::vector<uint8_t> ReadFileContent(const std::string& path);

// Checks and indexes archive bytes without printing anything. `name` only appears in
// errors: std::runtime_error "Failed to load archive <name>: <reason>" when the header,
// the table or an entry's range does not fit inside the bytes.
std::unique_ptr<PakArchive> ParsePak(std::vector<uint8_t> bytes, const std::string& name);

// Reads and parses the file, then prints the header, the path lengths and one
// "FilePath: ..." line per entry to standard output. Errors as ReadFileContent and ParsePak.
std::unique_ptr<PakArchive> LoadPak(std::string path);

} // namespace Dravo
