// Line-based text files of the settings: read, split and write.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Dravo {

// Every line of the file without its line feed (and a carriage return before it).
// Throws std::runtime_error "Could not open file <path>" (no brackets) when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);

// The lines of text as ReadLines gives those of a file holding it: split at each line feed,
// one carriage return before it dropped, no line after a final line feed.
std::vector<std::string> SplitLines(std::string_view text);

// The pieces between occurrences of the delimiter, empty pieces included ("" gives {""}).
std::vector<std::string> SplitString(const std::string& text, char delimiter);

// Replaces the file with the lines, each followed by a line feed. Writes a temporary file
// beside it and renames it over the old one, so a failed write never leaves a half file.
// Throws std::runtime_error "Could not open file " + path when it cannot be written.
void WriteLines(const std::string& path, const std::vector<std::string>& lines);

} // namespace Dravo
