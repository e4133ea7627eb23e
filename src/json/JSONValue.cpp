// Typed access and lookups of the Tavic JSON tree.
#include "json/JSONValue.h"

#include <stdexcept>

namespace Tavic {

double JSONValue::AsNumber() const
{
    if (const auto* i = std::get_if<std::int32_t>(&value_)) {
        return static_cast<double>(*i);
    }
    return Get<double>();
}

const JSONValue& JSONObject::Get(std::string_view key) const
{
    auto it = members_.find(key);
    return it != members_.end() ? it->second : NullValue();
}

const JSONValue& JSONArray::At(std::size_t index) const
{
    if (index >= elements_.size()) {
        throw std::out_of_range("invalid vector subscript");
    }
    return elements_[index];
}

const JSONValue& NullValue()
{
    // Created on first use (thread-safe static), read-only, lives until the process ends.
    static const JSONValue null;
    return null;
}

} // namespace Tavic
