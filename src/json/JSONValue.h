// The Tavic JSON tree: a value of one of seven kinds, objects keyed by string, arrays in text order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Tavic {

class JSONObject;
class JSONArray;

// One JSON value. The index of the variant is the kind:
// 0 null, 1 bool, 2 int32, 3 double, 4 string, 5 object, 6 array.
// Objects and arrays are shared: copying a value shares them, the last owner frees them.
class JSONValue {
public:
    using Variant = std::variant<std::monostate, bool, std::int32_t, double, std::string,
                                 std::shared_ptr<JSONObject>, std::shared_ptr<JSONArray>>;

    JSONValue() = default; // null
    JSONValue(std::nullptr_t) {}
    JSONValue(bool value) : value_(value) {}
    JSONValue(std::int32_t value) : value_(value) {}
    JSONValue(double value) : value_(value) {}
    JSONValue(std::string value) : value_(std::move(value)) {}
    JSONValue(const char* value) : value_(std::string(value)) {}
    JSONValue(std::shared_ptr<JSONObject> value) : value_(std::move(value)) {}
    JSONValue(std::shared_ptr<JSONArray> value) : value_(std::move(value)) {}

    std::size_t Tag() const { return value_.index(); } // the kind, 0..6 as above

    bool IsNull() const { return value_.index() == 0; }
    bool IsBool() const { return value_.index() == 1; }
    bool IsInt() const { return value_.index() == 2; }
    bool IsDouble() const { return value_.index() == 3; }
    bool IsString() const { return value_.index() == 4; }
    bool IsObject() const { return value_.index() == 5; }
    bool IsArray() const { return value_.index() == 6; }

    // Typed access: each throws std::bad_variant_access when the kind does not match.
    // The message is "bad variant access".
    bool AsBool() const { return Get<bool>(); }
    std::int32_t AsInt() const { return Get<std::int32_t>(); } // a double throws too
    double AsNumber() const; // int (converted exactly) or double
    const std::string& AsString() const { return Get<std::string>(); }
    JSONObject& AsObject() const { return *Get<std::shared_ptr<JSONObject>>(); }
    JSONArray& AsArray() const { return *Get<std::shared_ptr<JSONArray>>(); }

    const Variant& Raw() const { return value_; }

private:
    template <typename T>
    const T& Get() const
    {
        // std::get's own message differs between standard libraries; a default-constructed
        // exception carries the plain "bad variant access".
        if (const T* p = std::get_if<T>(&value_)) {
            return *p;
        }
        throw std::bad_variant_access();
    }

    Variant value_;
};

// String keys, ordered by byte-wise comparison; each key once. The members live in one array
// sorted by key (a flat ordered map): lookups are binary searches, and parsing allocates once
// per object instead of once per member.
class JSONObject {
public:
    using Member = std::pair<std::string, JSONValue>;

    JSONObject() = default;
    // Members in any order; a key given more than once keeps its last value.
    explicit JSONObject(std::vector<Member> members);

    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // The stored value, or the shared null value when the key is missing.
    const JSONValue& Get(std::string_view key) const;
    // Inserts, or replaces the value of an existing key.
    void Set(std::string key, JSONValue value);

    std::size_t Size() const { return members_.size(); }
    const std::vector<Member>& Members() const { return members_; } // sorted by key

private:
    const JSONValue* Find(std::string_view key) const;

    std::vector<Member> members_;
};

// Values in text order.
class JSONArray {
public:
    JSONArray() = default;
    explicit JSONArray(std::vector<JSONValue> elements) : elements_(std::move(elements)) {}

    std::size_t Size() const { return elements_.size(); }
    // Throws std::out_of_range "invalid vector subscript" at or past the end.
    const JSONValue& At(std::size_t index) const;
    void Add(JSONValue value) { elements_.push_back(std::move(value)); }

    const std::vector<JSONValue>& Elements() const { return elements_; }

private:
    std::vector<JSONValue> elements_;
};

// The process-wide null value that lookups of missing keys return; never modified.
const JSONValue& NullValue();

} // namespace Tavic
