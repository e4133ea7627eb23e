// Typed access, lookups and the shared ownership of the Tavic JSON tree.
#include "json/JSONValue.h"

#include "json/Arena.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <variant>

namespace Tavic {
namespace detail {

Arena::~Arena()
{
    for (StringNode* node : longStrings_) {
        node->~StringNode();
    }
    for (Arena* other : foreign_) {
        other->Release();
    }
    for (void* block : blocks_) {
        std::free(block);
    }
}

void Arena::NewBlock(std::size_t atLeast)
{
    const std::size_t size = std::max(atLeast, nextBlock_);
    void* block = std::malloc(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    blocks_.push_back(block);
    cur_ = static_cast<char*>(block);
    end_ = cur_ + size;
    nextBlock_ = size * 2;
}

StringNode* Arena::NewString(const char* text, std::size_t size)
{
    auto* node = new (Allocate(sizeof(StringNode))) StringNode{this, std::string(text, size)};
    // Short texts sit inside the string object itself and need no destructor.
    if (size > std::string().capacity()) {
        try {
            longStrings_.push_back(node);
        } catch (...) {
            node->~StringNode();
            throw;
        }
    }
    return node;
}

void Arena::DropForeign(Arena* other)
{
    auto it = std::find(foreign_.begin(), foreign_.end(), other);
    if (it != foreign_.end()) {
        foreign_.erase(it);
        other->Release();
    }
}

} // namespace detail

using detail::Arena;
using detail::Kind;

JSONValue::JSONValue(std::string value)
{
    auto* arena = new Arena(sizeof(detail::StringNode));
    try {
        raw_.p.s = arena->NewString(value.data(), value.size());
    } catch (...) {
        delete arena;
        throw;
    }
    raw_.kind = Kind::String;
}

JSONValue& JSONValue::operator=(const JSONValue& other)
{
    if (this != &other) {
        other.Retain();
        Release();
        raw_ = other.raw_;
    }
    return *this;
}

JSONValue& JSONValue::operator=(JSONValue&& other) noexcept
{
    if (this != &other) {
        Release();
        raw_ = other.raw_;
        other.raw_ = {};
    }
    return *this;
}

Arena* JSONValue::Owner() const
{
    switch (raw_.kind) {
    case Kind::String: return raw_.p.s->arena;
    case Kind::Object: return raw_.p.o->arena_;
    case Kind::Array: return raw_.p.a->arena_;
    default: return nullptr;
    }
}

void JSONValue::Retain() const
{
    if (Arena* arena = Owner()) {
        arena->Retain();
    }
}

void JSONValue::Release()
{
    if (Arena* arena = Owner()) {
        raw_ = {};
        arena->Release();
    }
}

void JSONValue::ThrowBadAccess()
{
    // A default-constructed exception carries the plain "bad variant access".
    throw std::bad_variant_access();
}

double JSONValue::AsNumber() const
{
    if (raw_.kind == Kind::Int) {
        return static_cast<double>(raw_.p.i);
    }
    return Check(Kind::Double).d;
}

namespace {

// Moves value's reference into a slot of a container of arena: a value of the same arena is
// held by the tree itself, one of another arena by the container's arena.
detail::RawValue Store(Arena* arena, JSONValue value)
{
    Arena* owner = value.Owner();
    if (owner != nullptr && owner != arena) {
        arena->AdoptForeign(owner); // may throw: value still holds the reference then
    }
    detail::RawValue raw = value.Detach();
    if (owner == arena) {
        owner->Release(); // never the last: the caller reaches the container through a value
    }
    return raw;
}

// Gives up what a slot held before it is overwritten.
void Unstore(Arena* arena, const JSONValue& old)
{
    Arena* owner = old.Owner();
    if (owner != nullptr && owner != arena) {
        arena->DropForeign(owner);
    }
}

} // namespace

const JSONValue* JSONObject::Find(std::string_view key) const
{
    const Member* begin = members_;
    const Member* end = begin + size_;
    const Member* it = std::lower_bound(begin, end, key, [](const Member& m, std::string_view k) { return m.first < k; });
    return it != end && it->first == key ? &it->second : nullptr;
}

const JSONValue& JSONObject::Get(std::string_view key) const
{
    const JSONValue* value = Find(key);
    return value != nullptr ? *value : NullValue();
}

void JSONObject::Set(std::string key, JSONValue value)
{
    Member* end = members_ + size_;
    Member* it = std::lower_bound(members_, end, std::string_view(key),
                                  [](const Member& m, std::string_view k) { return m.first < k; });
    if (it != end && it->first == key) {
        detail::RawValue raw = Store(arena_, std::move(value));
        Unstore(arena_, it->second);
        new (&it->second) JSONValue(raw, detail::Borrowed{});
        return;
    }
    const std::size_t at = static_cast<std::size_t>(it - members_);
    if (size_ == capacity_) {
        // The old storage stays in the arena until the tree is freed.
        const std::size_t capacity = std::max<std::size_t>(4, capacity_ * 2);
        Member* grown = arena_->AllocateArray<Member>(capacity);
        for (std::size_t i = 0; i < size_; ++i) {
            new (&grown[i]) Member(members_[i].first, JSONValue(members_[i].second.Raw(), detail::Borrowed{}));
        }
        members_ = grown;
        capacity_ = capacity;
    }
    const std::string_view storedKey = arena_->CopyText(key.data(), key.size());
    detail::RawValue raw = Store(arena_, std::move(value));
    for (std::size_t i = size_; i > at; --i) {
        new (&members_[i]) Member(members_[i - 1].first, JSONValue(members_[i - 1].second.Raw(), detail::Borrowed{}));
    }
    new (&members_[at]) Member(storedKey, JSONValue(raw, detail::Borrowed{}));
    ++size_;
}

const JSONValue& JSONArray::At(std::size_t index) const
{
    if (index >= size_) {
        throw std::out_of_range("invalid vector subscript");
    }
    return elements_[index];
}

void JSONArray::Add(JSONValue value)
{
    if (size_ == capacity_) {
        const std::size_t capacity = std::max<std::size_t>(4, capacity_ * 2);
        JSONValue* grown = arena_->AllocateArray<JSONValue>(capacity);
        for (std::size_t i = 0; i < size_; ++i) {
            new (&grown[i]) JSONValue(elements_[i].Raw(), detail::Borrowed{});
        }
        elements_ = grown;
        capacity_ = capacity;
    }
    new (&elements_[size_]) JSONValue(Store(arena_, std::move(value)), detail::Borrowed{});
    ++size_;
}

const JSONValue& NullValue()
{
    // Created on first use (thread-safe static), read-only, lives until the process ends.
    static const JSONValue null;
    return null;
}

} // namespace Tavic
