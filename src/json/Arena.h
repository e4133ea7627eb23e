// The block store behind a parsed JSON tree (internal to json/): objects, arrays, strings and
// keys are carved from a few large blocks and freed together when the last value leaves.
#pragma once

#include "json/JSONValue.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <string_view>
#include <vector>

namespace Tavic::detail {

class Arena {
public:
    // firstBlock: bytes of the first block (a guess; later blocks double).
    explicit Arena(std::size_t firstBlock) : nextBlock_(firstBlock < 1024 ? 1024 : firstBlock) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    void Retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

    void* Allocate(std::size_t bytes)
    {
        bytes = (bytes + 7) & ~std::size_t(7);
        if (static_cast<std::size_t>(end_ - cur_) < bytes) {
            NewBlock(bytes);
        }
        void* p = cur_;
        cur_ += bytes;
        return p;
    }

    template <typename T>
    T* AllocateArray(std::size_t count)
    {
        static_assert(alignof(T) <= 8);
        return static_cast<T*>(Allocate(sizeof(T) * count));
    }

    std::string_view CopyText(const char* text, std::size_t size)
    {
        char* p = static_cast<char*>(Allocate(size));
        std::char_traits<char>::copy(p, text, size);
        return {p, size};
    }

    StringNode* NewString(const char* text, std::size_t size);

    // A value of another arena stored in one of this arena's objects or arrays: this arena holds
    // its reference until it is freed itself, or until the value is replaced.
    void AdoptForeign(Arena* other) { foreign_.push_back(other); }
    void DropForeign(Arena* other);

private:
    void NewBlock(std::size_t atLeast);

    std::atomic<std::size_t> refs_{1};
    char* cur_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextBlock_;
    std::vector<void*> blocks_;
    std::vector<StringNode*> longStrings_; // strings whose text lives on the heap
    std::vector<Arena*> foreign_;
};

} // namespace Tavic::detail
