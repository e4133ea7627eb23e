// The Tavic JSON tree: a value of one of seven kinds, objects keyed by string, arrays in text order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace Tavic {

class JSONObject;
class JSONArray;

namespace detail {

// A reference-counted block store that holds a whole parsed tree: its objects, arrays, strings
// and keys. Values that point into it keep it alive; it is freed when the last one goes.
class Arena;

// A string value as stored in an arena.
struct StringNode {
    Arena* arena;
    std::string text;
};

enum class Kind : std::uint8_t { Null, Bool, Int, Double, String, Object, Array };

union Payload {
    bool b;
    std::int32_t i;
    double d;
    StringNode* s;
    JSONObject* o;
    JSONArray* a;
};

// A value's bits without ownership; the parser builds trees of these.
struct RawValue {
    Kind kind = Kind::Null;
    Payload p{.i = 0};
};

struct Borrowed {}; // selects the constructor that takes no reference (values inside a tree)

} // namespace detail

// One JSON value. Tag() is the kind: 0 null, 1 bool, 2 int32, 3 double, 4 string, 5 object, 6 array.
// Objects, arrays and strings are shared: copying a value shares them, the last owner frees them.
class JSONValue {
public:
    JSONValue() = default; // null
    JSONValue(std::nullptr_t) {}
    JSONValue(bool value) { raw_.kind = detail::Kind::Bool; raw_.p.b = value; }
    JSONValue(std::int32_t value) { raw_.kind = detail::Kind::Int; raw_.p.i = value; }
    JSONValue(double value) { raw_.kind = detail::Kind::Double; raw_.p.d = value; }
    JSONValue(std::string value);
    JSONValue(const char* value) : JSONValue(std::string(value)) {}
    // A value that points into a tree without owning a reference to it (the tree's own slots).
    JSONValue(detail::RawValue raw, detail::Borrowed) : raw_(raw) {}

    JSONValue(const JSONValue& other) : raw_(other.raw_) { Retain(); }
    JSONValue(JSONValue&& other) noexcept : raw_(other.raw_) { other.raw_ = {}; }
    JSONValue& operator=(const JSONValue& other);
    JSONValue& operator=(JSONValue&& other) noexcept;
    ~JSONValue() { Release(); }

    std::size_t Tag() const { return static_cast<std::size_t>(raw_.kind); } // the kind, 0..6 as above

    bool IsNull() const { return raw_.kind == detail::Kind::Null; }
    bool IsBool() const { return raw_.kind == detail::Kind::Bool; }
    bool IsInt() const { return raw_.kind == detail::Kind::Int; }
    bool IsDouble() const { return raw_.kind == detail::Kind::Double; }
    bool IsString() const { return raw_.kind == detail::Kind::String; }
    bool IsObject() const { return raw_.kind == detail::Kind::Object; }
    bool IsArray() const { return raw_.kind == detail::Kind::Array; }

    // Typed access: each throws std::bad_variant_access when the kind does not match.
    // The message is "bad variant access".
    bool AsBool() const { return Check(detail::Kind::Bool).b; }
    std::int32_t AsInt() const { return Check(detail::Kind::Int).i; } // a double throws too
    double AsNumber() const; // int (converted exactly) or double
    const std::string& AsString() const { return Check(detail::Kind::String).s->text; }
    JSONObject& AsObject() const { return *Check(detail::Kind::Object).o; }
    JSONArray& AsArray() const { return *Check(detail::Kind::Array).a; }

    const detail::RawValue& Raw() const { return raw_; }
    // The arena the value points into, or nullptr for null, bools and numbers.
    detail::Arena* Owner() const;
    // Gives up ownership: the value becomes null and the caller holds its reference.
    detail::RawValue Detach()
    {
        detail::RawValue raw = raw_;
        raw_ = {};
        return raw;
    }

private:
    const detail::Payload& Check(detail::Kind kind) const
    {
        if (raw_.kind != kind) {
            ThrowBadAccess();
        }
        return raw_.p;
    }
    [[noreturn]] static void ThrowBadAccess();
    void Retain() const;
    void Release();

    detail::RawValue raw_;
};

// String keys, ordered by byte-wise comparison; each key once. The members live in one array
// sorted by key (a flat ordered map): lookups are binary searches. Objects live in a parsed
// tree's arena; they are reached through JSONValue::AsObject.
class JSONObject {
public:
    using Member = std::pair<std::string_view, JSONValue>;

    JSONObject(const JSONObject&) = delete;
    JSONObject& operator=(const JSONObject&) = delete;

    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // The stored value, or the shared null value when the key is missing.
    const JSONValue& Get(std::string_view key) const;
    // Inserts, or replaces the value of an existing key.
    void Set(std::string key, JSONValue value);

    std::size_t Size() const { return size_; }
    std::span<const Member> Members() const { return {members_, size_}; } // sorted by key

    // Used by the reader: members sorted by key, each key once, already in the arena.
    JSONObject(detail::Arena* arena, Member* members, std::size_t size)
        : arena_(arena), members_(members), size_(size), capacity_(size)
    {
    }

private:
    const JSONValue* Find(std::string_view key) const;

    detail::Arena* arena_;
    Member* members_;
    std::size_t size_;
    std::size_t capacity_;
    friend class JSONValue;
};

// Values in text order. Arrays live in a parsed tree's arena; they are reached through
// JSONValue::AsArray.
class JSONArray {
public:
    JSONArray(const JSONArray&) = delete;
    JSONArray& operator=(const JSONArray&) = delete;

    std::size_t Size() const { return size_; }
    // Throws std::out_of_range "invalid vector subscript" at or past the end.
    const JSONValue& At(std::size_t index) const;
    void Add(JSONValue value);

    std::span<const JSONValue> Elements() const { return {elements_, size_}; }

    // Used by the reader: the elements already in the arena.
    JSONArray(detail::Arena* arena, JSONValue* elements, std::size_t size)
        : arena_(arena), elements_(elements), size_(size), capacity_(size)
    {
    }

private:
    detail::Arena* arena_;
    JSONValue* elements_;
    std::size_t size_;
    std::size_t capacity_;
    friend class JSONValue;
};

// The process-wide null value that lookups of missing keys return; never modified.
const JSONValue& NullValue();

} // namespace Tavic
