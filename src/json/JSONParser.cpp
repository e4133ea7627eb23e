// Recursive-descent reader over a byte range; every read is checked against the end of the text.
#include "json/JSONParser.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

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

class Reader {
public:
    Reader(const char* begin, const char* end) : p_(begin), end_(end) {}

    JSONValue ParseValue(int depth)
    {
        SkipSpace();
        if (p_ == end_) {
            throw std::runtime_error("Invalid JSON value");
        }
        switch (*p_) {
        case '"':
            return JSONValue(ParseString("JSON string"));
        case '[':
            return ParseArray(depth + 1);
        case '{':
            return ParseObject(depth + 1);
        case 't':
        case 'f':
            if (Matches("true")) {
                p_ += 4;
                return JSONValue(true);
            }
            if (Matches("false")) {
                p_ += 5;
                return JSONValue(false);
            }
            throw std::runtime_error("Invalid JSON boolean value");
        case 'n':
            if (Matches("null")) {
                p_ += 4;
                return JSONValue();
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

    // Entered on the opening quote; bytes are copied verbatim up to the next quote.
    std::string ParseString(const char* what)
    {
        ++p_;
        const void* close = std::memchr(p_, '"', static_cast<std::size_t>(end_ - p_));
        if (close == nullptr) {
            throw std::runtime_error(std::string("Unterminated ") + what + ": no closing quote before the end of the text");
        }
        const char* stop = static_cast<const char*>(close);
        std::string result(p_, stop);
        p_ = stop + 1;
        return result;
    }

    // -?digits*(.digits*)?([eE][+-]?digits+)? converted like std::stoi / std::stod.
    JSONValue ParseNumber()
    {
        const char* start = p_;
        if (*p_ == '-') {
            ++p_;
        }
        SkipDigits();
        bool isDouble = false;
        if (p_ != end_ && *p_ == '.') {
            isDouble = true;
            ++p_;
            SkipDigits();
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            isDouble = true;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            if (p_ == end_ || !IsDigit(*p_)) {
                throw std::runtime_error("Invalid JSON number: exponent without digits");
            }
            SkipDigits();
        }
        if (!isDouble) {
            std::int32_t value = 0;
            auto [ptr, ec] = std::from_chars(start, p_, value);
            if (ec == std::errc::invalid_argument) {
                throw std::invalid_argument("invalid stoi argument");
            }
            if (ec == std::errc::result_out_of_range) {
                throw std::out_of_range("stoi argument out of range");
            }
            return JSONValue(value);
        }
        double value = 0.0;
        auto [ptr, ec] = std::from_chars(start, p_, value);
        if (ec == std::errc::invalid_argument) {
            throw std::invalid_argument("invalid stod argument");
        }
        if (ec == std::errc::result_out_of_range) {
            throw std::out_of_range("stod argument out of range");
        }
        return JSONValue(value);
    }

    void SkipDigits()
    {
        while (p_ != end_ && IsDigit(*p_)) {
            ++p_;
        }
    }

    void CheckDepth(int depth) const
    {
        if (depth > JSONParser::kMaxDepth) {
            throw std::runtime_error("JSON nesting deeper than " + std::to_string(JSONParser::kMaxDepth) + " levels");
        }
    }

    // Entered on "["; a single comma before each element is optional.
    JSONValue ParseArray(int depth)
    {
        CheckDepth(depth);
        ++p_;
        // Elements gather on the shared stack and move into an array of exactly their count,
        // which spares the growing and copying of every array's own storage.
        const std::size_t base = stack_.size();
        SkipSpace();
        for (;;) {
            if (p_ != end_ && *p_ == ']') {
                ++p_;
                auto first = stack_.begin() + static_cast<std::ptrdiff_t>(base);
                std::vector<JSONValue> elements(std::make_move_iterator(first), std::make_move_iterator(stack_.end()));
                stack_.erase(first, stack_.end());
                return JSONValue(std::make_shared<JSONArray>(std::move(elements)));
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
    JSONValue ParseObject(int depth)
    {
        CheckDepth(depth);
        ++p_;
        const std::size_t base = members_.size();
        SkipSpace();
        for (;;) {
            if (p_ != end_ && *p_ == '}') {
                ++p_;
                auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
                std::vector<JSONObject::Member> members(std::make_move_iterator(first),
                                                        std::make_move_iterator(members_.end()));
                members_.erase(first, members_.end());
                return JSONValue(std::make_shared<JSONObject>(std::move(members)));
            }
            if (p_ != end_ && *p_ == ',') {
                ++p_;
            }
            SkipSpace();
            if (p_ == end_ || *p_ != '"') {
                throw std::runtime_error("Expected a quoted key in JSON object");
            }
            std::string key = ParseString("JSON object key");
            SkipSpace();
            if (p_ == end_ || *p_ != ':') {
                throw std::runtime_error("Expected colon in JSON object");
            }
            ++p_;
            JSONValue value = ParseValue(depth);
            members_.emplace_back(std::move(key), std::move(value));
            SkipSpace();
        }
    }

    const char* p_;
    const char* end_;
    std::vector<JSONValue> stack_;           // elements of the arrays being parsed, innermost last
    std::vector<JSONObject::Member> members_; // members of the objects being parsed, innermost last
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
    return Reader(begin, end).ParseValue(0);
}

} // namespace Tavic
