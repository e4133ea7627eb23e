// Builds archive bytes field by field, so a test can write any header or table, valid or not.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace PakFixture {

inline void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

struct Entry {
    std::string path;
    int32_t offset;
    int32_t size;
    int32_t pathLength = -1; // -1: the path's real length
};

// Header (magic, count, header size), the table as given, then `content`.
inline std::vector<uint8_t> Build(const std::string& magic, int32_t count, int32_t headerSize,
                                  const std::vector<Entry>& entries, const std::string& content)
{
    std::vector<uint8_t> out(magic.begin(), magic.end());
    PutInt32(out, count);
    PutInt32(out, headerSize);
    for (const Entry& entry : entries) {
        PutInt32(out, entry.pathLength == -1 ? int32_t(entry.path.size()) : entry.pathLength);
        out.insert(out.end(), entry.path.begin(), entry.path.end());
        PutInt32(out, entry.offset);
        PutInt32(out, entry.size);
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// A well-formed archive: the content area follows the table, contents back to back.
inline std::vector<uint8_t> Valid(const std::vector<std::pair<std::string, std::string>>& files)
{
    int32_t headerSize = 11;
    for (const auto& file : files)
        headerSize += 12 + int32_t(file.first.size());
    std::vector<Entry> entries;
    std::string content;
    for (const auto& [path, bytes] : files) {
        entries.push_back({path, int32_t(content.size()), int32_t(bytes.size())});
        content += bytes;
    }
    return Build("PAK", int32_t(files.size()), headerSize, entries, content);
}

} // namespace PakFixture
