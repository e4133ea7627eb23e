// Typed access and lookups of the Tavic JSON tree.
#include "json/JSONValue.h"

#include <algorithm>
#include <stdexcept>

namespace Tavic {

double JSONValue::AsNumber() const
{
    if (const auto* i = std::get_if<std::int32_t>(&value_)) {
        return static_cast<double>(*i);
    }
    return Get<double>();
}

namespace {

bool KeyLess(const JSONObject::Member& a, const JSONObject::Member& b)
{
    return a.first < b.first;
}

} // namespace

JSONObject::JSONObject(std::vector<Member> members) : members_(std::move(members))
{
    // Stable order, so that of equal keys the later one comes last; objects are small, so
    // insertion sort (no allocation) serves them, and a merge sort the large ones.
    if (members_.size() <= 32) {
        for (std::size_t i = 1; i < members_.size(); ++i) {
            std::size_t j = i;
            if (!KeyLess(members_[j], members_[j - 1])) {
                continue;
            }
            Member moving = std::move(members_[j]);
            do {
                members_[j] = std::move(members_[j - 1]);
                --j;
            } while (j > 0 && moving.first < members_[j - 1].first);
            members_[j] = std::move(moving);
        }
    } else {
        std::stable_sort(members_.begin(), members_.end(), KeyLess);
    }
    // Collapse runs of equal keys onto their last value.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (kept > 0 && members_[kept - 1].first == members_[i].first) {
            members_[kept - 1].second = std::move(members_[i].second);
        } else {
            if (kept != i) {
                members_[kept] = std::move(members_[i]);
            }
            ++kept;
        }
    }
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(kept), members_.end());
}

const JSONValue* JSONObject::Find(std::string_view key) const
{
    auto it = std::lower_bound(members_.begin(), members_.end(), key,
                               [](const Member& m, std::string_view k) { return std::string_view(m.first) < k; });
    return it != members_.end() && it->first == key ? &it->second : nullptr;
}

const JSONValue& JSONObject::Get(std::string_view key) const
{
    const JSONValue* value = Find(key);
    return value != nullptr ? *value : NullValue();
}

void JSONObject::Set(std::string key, JSONValue value)
{
    auto it = std::lower_bound(members_.begin(), members_.end(), key,
                               [](const Member& m, const std::string& k) { return m.first < k; });
    if (it != members_.end() && it->first == key) {
        it->second = std::move(value);
        return;
    }
    members_.emplace(it, std::move(key), std::move(value));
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
