/*
 * Reads a whole text file into lines, splits text at a delimiter and writes lines back by way of a
 * temporary file. ReadLines hands the file's bytes to SplitLines, so text from disk and from
 * memory follows the same rules. Files are opened in binary mode, which leaves line ends to this
 * code.
 */
#include "app/TextFile.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Dravo {

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("Could not open file " + path);
    // A read that fails part way (a folder opens, then cannot be read) ends the text there.
    std::ostringstream text;
    text << file.rdbuf();
    return SplitLines(text.str());
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        // Without a line feed `end` is npos and substr takes all that is left. An empty line
        // between two others is kept as an empty string.
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::vector<std::string> SplitString(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const auto found = text.find(delimiter, start);
        if (found == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            throw std::runtime_error("Could not open file " + path);
        for (const auto& line : lines)
            file << line << '\n';
        // Forces buffered bytes out, so that a full disk shows in the stream's state before the
        // rename replaces the old file.
        file.flush();
        if (!file) {
            file.close();
            std::remove(temporary.c_str());
            throw std::runtime_error("Could not open file " + path);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("Could not open file " + path);
    }
}

} // namespace Dravo
