// Builds small glTF binary files in memory for tests and benchmarks: data, views and accessors
// are appended to one binary chunk and listed as JSON; the caller writes the rest of the document.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Dravo::Testing {

class GlbBuilder {
public:
    // Appends data at a 4-byte boundary as a new buffer view; returns the view index.
    int View(const void* data, std::size_t size, int stride = 0)
    {
        while (bin_.size() % 4 != 0) {
            bin_.push_back(0);
        }
        std::string view = "{\"buffer\":0,\"byteOffset\":" + std::to_string(bin_.size()) +
                           ",\"byteLength\":" + std::to_string(size);
        if (stride != 0) {
            view += ",\"byteStride\":" + std::to_string(stride);
        }
        views_.push_back(view + "}");
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        bin_.insert(bin_.end(), bytes, bytes + size);
        return static_cast<int>(views_.size()) - 1;
    }

    // A new accessor on a view; returns the accessor index.
    int Accessor(int view, int componentType, std::size_t count, const char* type, int byteOffset = 0)
    {
        std::string accessor = "{\"bufferView\":" + std::to_string(view) +
                               ",\"componentType\":" + std::to_string(componentType) +
                               ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"";
        if (byteOffset != 0) {
            accessor += ",\"byteOffset\":" + std::to_string(byteOffset);
        }
        accessors_.push_back(accessor + "}");
        return static_cast<int>(accessors_.size()) - 1;
    }

    // Data as its own view plus one tightly packed accessor over it.
    template <typename T>
    int Data(const std::vector<T>& values, int componentType, const char* type, std::size_t componentsPerElement)
    {
        int view = View(values.data(), values.size() * sizeof(T));
        return Accessor(view, componentType, values.size() / componentsPerElement, type);
    }

    // "accessors":[...],"bufferViews":[...],"buffers":[...] for the end of the document.
    std::string Json() const
    {
        return "\"accessors\":[" + Join(accessors_) + "],\"bufferViews\":[" + Join(views_) +
               "],\"buffers\":[{\"byteLength\":" + std::to_string(bin_.size()) + "}]";
    }

    const std::vector<std::uint8_t>& Bin() const { return bin_; }

    // The file: header, the JSON chunk padded with spaces, the binary chunk padded with zeros.
    static std::vector<std::uint8_t> Pack(std::string json, std::vector<std::uint8_t> bin)
    {
        while (json.size() % 4 != 0) {
            json.push_back(' ');
        }
        while (bin.size() % 4 != 0) {
            bin.push_back(0);
        }
        std::vector<std::uint8_t> out;
        auto u32 = [&out](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
            }
        };
        out.insert(out.end(), {'g', 'l', 'T', 'F'});
        u32(2);
        u32(static_cast<std::uint32_t>(28 + json.size() + bin.size()));
        u32(static_cast<std::uint32_t>(json.size()));
        u32(0x4E4F534A);
        out.insert(out.end(), json.begin(), json.end());
        u32(static_cast<std::uint32_t>(bin.size()));
        u32(0x004E4942);
        out.insert(out.end(), bin.begin(), bin.end());
        return out;
    }

private:
    static std::string Join(const std::vector<std::string>& items)
    {
        std::string out;
        for (std::size_t i = 0; i < items.size(); ++i) {
            out += (i ? "," : "") + items[i];
        }
        return out;
    }

    std::vector<std::uint8_t> bin_;
    std::vector<std::string> views_;
    std::vector<std::string> accessors_;
};

} // namespace Dravo::Testing
