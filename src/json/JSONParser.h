// Lenient JSON reader: optional commas, strings taken verbatim (no escapes), nesting up to kMaxDepth.
#pragma once

#include "json/JSONValue.h"

#include <string_view>

namespace Tavic {

class JSONParser {
public:
    // Arrays and objects nested deeper than this are rejected.
    static constexpr int kMaxDepth = 512;

    // Parses the first value of text; whatever follows it is ignored. The text ends at its
    // size or at its first zero byte. Syntax errors throw std::runtime_error, bad numbers
    // std::invalid_argument or std::out_of_range; no partial tree is returned.
    static JSONValue Parse(std::string_view text);
};

} // namespace Tavic
