// The chat box and the text field in a real window: glyphs as the font draws them never pass
// the rectangle they were given, however long or wide the text.
#include "app/KeyCodes.h"
#include "support/WindowTest.h"
#include "ui/ChatBox.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

using Testing::Frame;

class ChatWindow : public Testing::WindowTest {
protected:
    ChatWindow() : WindowTest(400, 300) {}

    // Lit pixels outside left..right, top..bottom (inclusive: a frame's outline lies on them).
    static int LitOutside(const Frame& frame, int left, int top, int right, int bottom)
    {
        int outside = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (frame.Lit(x, y) && (x < left || x > right || y < top || y > bottom))
                    ++outside;
        return outside;
    }
};

TEST_F(ChatWindow, WrappedLinesAndTheInputLineStayInTheirRectangle)
{
    ChatBox chat;
    chat.Add("WWWWWWWWWWWWWWWW", {0.55f, 0.78f, 1.0f}, std::string(120, 'W'));
    chat.Add("Zoë", {1.0f, 0.55f, 0.5f}, "€€€ @@@ ### \xff\xfe mmm %%% " + std::string(60, 'M'));
    chat.AddNotice(std::string(80, '#'));
    chat.Open();
    for (int i = 0; i < 60; ++i)
        chat.OnText(i % 2 ? "W" : "@");
    const Frame frame = Draw([&](Renderer& r) { chat.Render(&r, 40, 40, 200, 120); });
    const std::array<int, 4> lit = frame.LitBox();
    ASSERT_GE(lit[2], 0) << "something is drawn";
    EXPECT_EQ(LitOutside(frame, 40, 40, 240, 160), 0);
    EXPECT_LE(lit[1], 50) << "the rows fill the rectangle up to its top";
    EXPECT_GE(lit[3], 155) << "the input line at its bottom";
}

TEST_F(ChatWindow, ALongFieldScrollsInsideItsFrame)
{
    TextField field;
    field.maxCharacters = 150;
    field.maxBytes = 150;
    field.focused = true;
    field.SetBounds(60, 100, 150, 26);
    for (int i = 0; i < 80; ++i)
        field.OnText(i % 3 ? "W" : "€");
    for (uint8_t key : {Key::End, Key::Home}) {
        field.OnKeyDown(key);
        const Frame frame = Draw([&](Renderer& r) { field.Render(&r); });
        EXPECT_EQ(LitOutside(frame, 60, 100, 210, 126), 0) << int(key);
        // Text reaches close to both ends of the box: it is scrolled, not shrunk.
        int columnsLit = 0;
        for (int x = 61; x < 210; ++x)
            columnsLit += frame.Count(x, 104, x + 1, 122, [](Testing::Rgb c) { return c.r + c.g + c.b > 200; }) > 0;
        EXPECT_GT(columnsLit, 100) << int(key);
    }
}

} // namespace
} // namespace Dravo
