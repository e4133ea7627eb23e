// Text from players and from the network: UTF-8 decoding and encoding, the cleaning every name
// and chat line passes (valid UTF-8, no control characters, a byte or character limit cut on a
// character boundary), and the escaped form log lines write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Dravo {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// UTF-8 to code points; each malformed sequence (stray or missing continuation bytes, overlong
// forms, surrogates, beyond U+10FFFF) becomes one U+FFFD. Never reads past the text.
inline std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        int extra = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, code = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, code = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, code = c & 0x07, minimum = 0x10000;
        } else {
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        std::size_t k = 1;
        for (; k <= static_cast<std::size_t>(extra); ++k) {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
                break;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        if (k <= static_cast<std::size_t>(extra) || code < minimum || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(kReplacementCharacter);
            i += k; // the lead byte and the continuation bytes read so far
            continue;
        }
        out.push_back(code);
        i += k;
    }
    return out;
}

// One code point as UTF-8; a surrogate or a value beyond U+10FFFF becomes U+FFFD.
inline std::string EncodeUtf8(char32_t code)
{
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = kReplacementCharacter;
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Characters that never reach the screen or a log: the C0 and C1 controls and DEL, the line and
// paragraph separators, and the marks that reorder or hide text (bidirectional overrides and
// isolates, zero-width joiners and spaces, the byte-order mark).
inline bool IsControlCharacter(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
           (code >= 0x200B && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2060 && code <= 0x2069) || code == 0xFEFF;
}

// The text with malformed UTF-8 and control characters removed, cut on a character boundary to
// at most `maxBytes` bytes and `maxCharacters` characters.
inline std::string CleanText(std::string_view bytes, std::size_t maxBytes, std::size_t maxCharacters = SIZE_MAX)
{
    std::string out;
    std::size_t characters = 0;
    for (char32_t code : DecodeUtf8(bytes)) {
        if (code == kReplacementCharacter || IsControlCharacter(code))
            continue;
        const std::string encoded = EncodeUtf8(code);
        if (out.size() + encoded.size() > maxBytes || characters == maxCharacters)
            break;
        out += encoded;
        ++characters;
    }
    return out;
}

// Characters (code points) in valid UTF-8 text.
inline std::size_t CountCharacters(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// The text as a log line writes it: printable ASCII as it is (a backslash doubled), every other
// byte as \xNN, so that no name or message can start a line, move the cursor or pass for
// another line.
inline std::string EscapeForLog(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

} // namespace Dravo
