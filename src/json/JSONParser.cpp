// Recursive-descent reader over a byte range; every read is checked against the end of the text.
// The tree goes into one arena: no allocation per value.
#include "json/JSONParser.h"

#include "json/Arena.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tavic {
namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Every power of ten up to 10^22 is exact in a double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

using detail::Kind;
using detail::RawValue;

class Reader {
public:
    Reader(const char* begin, const char* end, detail::Arena* arena) : p_(begin), end_(end), arena_(arena) {}

    RawValue ParseValue(int depth)
    {
        SkipSpace();
        if (p_ == end_) {
            throw std::runtime_error("Invalid JSON value");
        }
        RawValue v;
        switch (*p_) {
        case '"': {
            std::string_view text = ParseString("JSON string");
            v.kind = Kind::String;
            v.p.s = arena_->NewString(text.data(), text.size());
            return v;
        }
        case '[':
            return ParseArray(depth + 1);
        case '{':
            return ParseObject(depth + 1);
        case 't':
        case 'f':
            v.kind = Kind::Bool;
            if (Matches("true")) {
                p_ += 4;
                v.p.b = true;
                return v;
            }
            if (Matches("false")) {
                p_ += 5;
                v.p.b = false;
                return v;
            }
            throw std::runtime_error("Invalid JSON boolean value");
        case 'n':
            if (Matches("null")) {
                p_ += 4;
                return v;
            }
            throw std::runtime_error("Invalid JSON null value");
        default:
            if (*p_ == '-' || IsDigit(*p_)) {
                return ParseNumber();
            }
            throw std::runtime_error("Invalid JSON value");
        }
    }

private:
    struct RawMember {
        std::string_view key;
        RawValue value;
    };

    void SkipSpace()
    {
        while (p_ != end_ && IsSpace(*p_)) {
            ++p_;
        }
    }

    bool Matches(std::string_view word) const
    {
        return static_cast<std::size_t>(end_ - p_) >= word.size() && std::memcmp(p_, word.data(), word.size()) == 0;
    }

    // Entered on the opening quote; bytes are taken verbatim up to the next quote.
    std::string_view ParseString(const char* what)
    {
        ++p_;
        // Most strings are short: a plain loop finds their end before a library call would.
        const char* close = p_;
        const char* shortEnd = end_ - p_ > 32 ? p_ + 32 : end_;
        while (close != shortEnd && *close != '"') {
            ++close;
        }
        if (close == shortEnd) {
            close = static_cast<const char*>(std::memchr(close, '"', static_cast<std::size_t>(end_ - close)));
        }
        if (close == nullptr) {
            throw std::runtime_error(std::string("Unterminated ") + what + ": no closing quote before the end of the text");
        }
        std::string_view result(p_, static_cast<std::size_t>(close - p_));
        p_ = close + 1;
        return result;
    }

    // -?digits*(.digits*)?([eE][+-]?digits+)? converted like std::stoi / std::stod.
    RawValue ParseNumber()
    {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) {
            ++p_;
        }
        // The digits are summed while scanned: up to 19 significant ones (leading zeros do not
        // count) fit the 64-bit sum exactly.
        std::uint64_t mantissa = 0;
        int significant = 0;
        int fractionDigits = 0;
        const char* digits = p_;
        ScanDigits(mantissa, significant, nullptr);
        const bool anyInteger = p_ != digits;
        bool isDouble = false;
        bool anyFraction = false;
        if (p_ != end_ && *p_ == '.') {
            isDouble = true;
            ++p_;
            const char* fraction = p_;
            ScanDigits(mantissa, significant, &fractionDigits);
            anyFraction = p_ != fraction;
        }
        int exponent = 0;
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            isDouble = true;
            ++p_;
            bool negativeExponent = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                negativeExponent = *p_ == '-';
                ++p_;
            }
            if (p_ == end_ || !IsDigit(*p_)) {
                throw std::runtime_error("Invalid JSON number: exponent without digits");
            }
            while (p_ != end_ && IsDigit(*p_)) {
                exponent = std::min(exponent * 10 + (*p_ - '0'), 100000);
                ++p_;
            }
            if (negativeExponent) {
                exponent = -exponent;
            }
        }
        RawValue v;
        if (!isDouble) {
            if (!anyInteger) {
                throw std::invalid_argument("invalid stoi argument");
            }
            const std::uint64_t limit = negative ? (std::uint64_t(1) << 31) : (std::uint64_t(1) << 31) - 1;
            if (significant > 10 || mantissa > limit) {
                throw std::out_of_range("stoi argument out of range");
            }
            v.kind = Kind::Int;
            v.p.i = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(mantissa)
                                                       : static_cast<std::int64_t>(mantissa));
            return v;
        }
        v.kind = Kind::Double;
        // Exact digits and an exact power of ten within 10^22: one rounding, the same result
        // as a full conversion.
        const int scale = exponent - fractionDigits;
        if ((anyInteger || anyFraction) && significant <= 15 && scale >= -22 && scale <= 22) {
            double value = static_cast<double>(mantissa);
            value = scale < 0 ? value / kPowersOfTen[-scale] : value * kPowersOfTen[scale];
            v.p.d = negative ? -value : value;
            return v;
        }
        double value = 0.0;
        auto [ptr, ec] = std::from_chars(start, p_, value);
        if (ec == std::errc::invalid_argument) {
            throw std::invalid_argument("invalid stod argument");
        }
        if (ec == std::errc::result_out_of_range) {
            throw std::out_of_range("stod argument out of range");
        }
        v.p.d = value;
        return v;
    }

    // Adds a run of digits to the sum; counts them into fractionDigits when given.
    void ScanDigits(std::uint64_t& mantissa, int& significant, int* fractionDigits)
    {
        const char* first = p_;
        while (p_ != end_ && IsDigit(*p_)) {
            const int digit = *p_ - '0';
            if (significant < 19) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(digit);
                significant += mantissa != 0 ? 1 : 0;
            } else {
                ++significant; // past exactness: only counted
            }
            ++p_;
        }
        if (fractionDigits != nullptr) {
            *fractionDigits += static_cast<int>(p_ - first);
        }
    }

    void CheckDepth(int depth) const
    {
        if (depth > JSONParser::kMaxDepth) {
            throw std::runtime_error("JSON nesting deeper than " + std::to_string(JSONParser::kMaxDepth) + " levels");
        }
    }

    // Entered on "["; a single comma before each element is optional.
    RawValue ParseArray(int depth)
    {
        CheckDepth(depth);
        ++p_;
        // Elements gather on the shared stack and are copied into the arena once their count is known.
        const std::size_t base = stack_.size();
        SkipSpace();
        for (;;) {
            if (p_ != end_ && *p_ == ']') {
                ++p_;
                const std::size_t count = stack_.size() - base;
                JSONValue* elements = arena_->AllocateArray<JSONValue>(count);
                for (std::size_t i = 0; i < count; ++i) {
                    new (&elements[i]) JSONValue(stack_[base + i], detail::Borrowed{});
                }
                stack_.resize(base);
                RawValue v;
                v.kind = Kind::Array;
                v.p.a = new (arena_->Allocate(sizeof(JSONArray))) JSONArray(arena_, elements, count);
                return v;
            }
            if (p_ != end_ && *p_ == ',') {
                ++p_;
            }
            stack_.push_back(ParseValue(depth));
            SkipSpace();
        }
    }

    // Entered on "{"; a single comma before each member is optional, a repeated key keeps the later value.
    // Members gather on the shared stack like array elements.
    RawValue ParseObject(int depth)
    {
        CheckDepth(depth);
        ++p_;
        const std::size_t base = members_.size();
        SkipSpace();
        for (;;) {
            if (p_ != end_ && *p_ == '}') {
                ++p_;
                return FinishObject(base);
            }
            if (p_ != end_ && *p_ == ',') {
                ++p_;
            }
            SkipSpace();
            if (p_ == end_ || *p_ != '"') {
                throw std::runtime_error("Expected a quoted key in JSON object");
            }
            std::string_view key = ParseString("JSON object key");
            SkipSpace();
            if (p_ == end_ || *p_ != ':') {
                throw std::runtime_error("Expected colon in JSON object");
            }
            ++p_;
            RawValue value = ParseValue(depth);
            // The key lies in the arena's copy of the text. (Field by field: one 16-byte copy of
            // a pair just stored would wait on those stores.)
            RawMember& member = members_.emplace_back();
            member.key = key;
            member.value = value;
            SkipSpace();
        }
    }

    // Sorts the members from base on by key (stable, so that of equal keys the later one comes
    // last), keeps the last of each key and moves them into the arena.
    RawValue FinishObject(std::size_t base)
    {
        RawMember* first = members_.data() + base;
        RawMember* last = members_.data() + members_.size();
        auto less = [](const RawMember& a, const RawMember& b) {
            // Keys mostly differ in their first byte; compared as unsigned, like the full compare.
            if (!a.key.empty() && !b.key.empty() && a.key[0] != b.key[0]) {
                return static_cast<unsigned char>(a.key[0]) < static_cast<unsigned char>(b.key[0]);
            }
            return a.key < b.key;
        };
        if (last - first < 2) {
            // Nothing to sort (and an empty object may have no storage to point into at all).
        } else if (last - first <= 32) {
            // Objects are small: insertion sort, usually over members already in order.
            for (RawMember* i = first + 1; i < last; ++i) {
                if (!less(*i, i[-1])) {
                    continue;
                }
                RawMember moving = *i;
                RawMember* j = i;
                do {
                    *j = j[-1];
                    --j;
                } while (j > first && less(moving, j[-1]));
                *j = moving;
            }
        } else {
            std::stable_sort(first, last, less);
        }
        std::size_t kept = 0;
        for (RawMember* i = first; i < last; ++i) {
            if (kept > 0 && first[kept - 1].key == i->key) {
                first[kept - 1].value = i->value;
            } else {
                first[kept++] = *i;
            }
        }
        auto* members = arena_->AllocateArray<JSONObject::Member>(kept);
        for (std::size_t i = 0; i < kept; ++i) {
            new (&members[i]) JSONObject::Member(first[i].key, JSONValue(first[i].value, detail::Borrowed{}));
        }
        members_.resize(base);
        RawValue v;
        v.kind = Kind::Object;
        v.p.o = new (arena_->Allocate(sizeof(JSONObject))) JSONObject(arena_, members, kept);
        return v;
    }

    const char* p_;
    const char* end_;
    detail::Arena* arena_;
    std::vector<RawValue> stack_;   // elements of the arrays being parsed, innermost last
    std::vector<RawMember> members_; // members of the objects being parsed, innermost last
};

} // namespace

JSONValue JSONParser::Parse(std::string_view text)
{
    // The text is read as a zero-terminated sequence: a zero byte ends it early.
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (!text.empty()) {
        if (const void* zero = std::memchr(begin, '\0', text.size())) {
            end = static_cast<const char*>(zero);
        }
    }
    // The tree is built without references; the root takes the arena's one reference.
    // Keys point into the arena's copy of the text.
    const std::size_t size = static_cast<std::size_t>(end - begin);
    auto* arena = new detail::Arena(size * 2);
    RawValue root;
    try {
        const std::string_view copy = arena->CopyText(begin, size);
        root = Reader(copy.data(), copy.data() + size, arena).ParseValue(0);
    } catch (...) {
        arena->Release();
        throw;
    }
    JSONValue value(root, detail::Borrowed{});
    if (value.Owner() == nullptr) {
        arena->Release(); // a lone null, bool or number
    }
    return value;
}

} // namespace Tavic
