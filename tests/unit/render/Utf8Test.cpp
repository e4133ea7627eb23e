// Text arrives as UTF-8 (player names come from the server): malformed bytes never read past
// the string and become U+FFFD.
#include "render/gl/GlText.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

TEST(RenderUtf8, DecodesValidTextAndReplacesMalformedSequences)
{
    struct Case {
        std::string bytes;
        std::u32string codes;
    };
    const Case cases[] = {
        {"Play", U"Play"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x8E\xAE!", U"\U0001F3AE!"},
        {"a\xC3", U"a\uFFFD"},               // cut off at the end
        {"\xE2\x82", U"\uFFFD"},              // cut off after two of three bytes
        {"\xE2\x82x", U"\uFFFDx"},            // continuation missing
        {"\x80x", U"\uFFFDx"},                // stray continuation byte
        {"\xC0\xAF", U"\uFFFD"},              // overlong slash
        {"\xED\xA0\x80", U"\uFFFD"},          // surrogate half
        {"\xF4\x90\x80\x80", U"\uFFFD"},      // beyond U+10FFFF
        {"\xFF\xFEok", U"\uFFFD\uFFFDok"},
        {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeUtf8(c.bytes), c.codes) << testing::PrintToString(c.bytes);
}

} // namespace
} // namespace Dravo
