// fuzz_json: the Tavic JSON reader, then a walk over the tree it returns with the lookups the
// glTF loader makes (members by key, elements by index).
#include "json/JSONParser.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

using namespace Tavic;

namespace {

void Walk(const JSONValue& value)
{
    if (value.IsObject()) {
        const JSONObject& object = value.AsObject();
        for (const auto& [key, member] : object.Members()) {
            object.Get(key);
            Walk(member);
        }
    } else if (value.IsArray()) {
        const JSONArray& array = value.AsArray();
        for (std::size_t i = 0; i < array.Size(); ++i)
            Walk(array.At(i));
    } else if (value.IsInt() || value.IsDouble()) {
        value.AsNumber();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        Walk(JSONParser::Parse(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const std::runtime_error&) { // syntax
    } catch (const std::invalid_argument&) { // numbers
    } catch (const std::out_of_range&) {
    }
    return 0;
}
