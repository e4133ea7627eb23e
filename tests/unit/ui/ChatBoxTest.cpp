// The chat box: cleaning, wrapping inside its rectangle, fading, the input line and the "/all"
// convention.
#include "app/KeyCodes.h"
#include "render/RecordingDevice.h"
#include "ui/ChatBox.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

constexpr Color3 kBlue{0.5f, 0.7f, 1.0f};

// Members are initialised in the order they are declared, so the renderer must come before the
// reference to the device it owns. The cast holds because that device was created as a
// RecordingDevice one line earlier. GoogleTest builds a new fixture for each test, so the chat
// starts empty.
struct ChatBoxTest : ::testing::Test {
    Renderer renderer{std::make_unique<RecordingDevice>()};
    RecordingDevice& device = *static_cast<RecordingDevice*>(renderer.GetDevice());
    ChatBox chat;

    // The text draws of one frame, top to bottom as drawn.
    std::vector<Draw2D> Draw(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        // Drops what earlier frames recorded, so the result describes one frame.
        device.draws.clear();
        chat.Render(&renderer, left, top, width, height);
        std::vector<Draw2D> texts;
        // The bounds are checked for every draw, backgrounds included, before the texts are picked
        // out. Any test that calls this helper therefore also checks that the chat stays inside
        // its rectangle.
        for (const Draw2D& d : device.draws) {
            EXPECT_GE(d.rect.left, static_cast<float>(left));
            EXPECT_LE(d.rect.right, static_cast<float>(left + width));
            EXPECT_GE(d.rect.top, static_cast<float>(top));
            EXPECT_LE(d.rect.bottom, static_cast<float>(top + height));
            if (d.kind == Draw2D::Kind::Text)
                texts.push_back(d);
        }
        return texts;
    }
};

TEST_F(ChatBoxTest, ControlBytesAndInvalidUtf8NeverReachTheScreen)
{
    // Bad bytes are removed one by one and the rest is kept: without its escape byte, the terminal
    // sequence leaves the harmless text "[2J". The line break vanishes without a space in its
    // place. 0xC3 is a lead byte with no continuation, while U+202E is well-formed UTF-8 and is
    // dropped because it would reverse the reading direction.
    chat.Add("Ev\x1b[2Jil\xff", kBlue, "hi\r\nthere\xc3\u202e!\x07");
    chat.AddNotice("\x01notice\x7f");
    ASSERT_EQ(chat.Lines().size(), 2u);
    EXPECT_EQ(chat.Lines()[0].name, "Ev[2Jil");
    EXPECT_EQ(chat.Lines()[0].text, "hithere!");
    EXPECT_EQ(chat.Lines()[1].text, "notice");
    chat.Add("12345678901234567890", kBlue, std::string(400, 'a'));
    EXPECT_EQ(chat.Lines()[2].name, "1234567890123456"); // a name's 16 characters
    EXPECT_EQ(chat.Lines()[2].text.size(), Networking::kChatFieldBytes);
    // Sixty more lines overflow the history. The oldest go first, so the newest, "59", is at the
    // back.
    for (int i = 0; i < 60; ++i)
        chat.Add("n", kBlue, std::to_string(i));
    EXPECT_EQ(chat.Lines().size(), ChatBox::kMaxLines);
    EXPECT_EQ(chat.Lines().back().text, "59");
}

TEST_F(ChatBoxTest, WrapsByCharactersWithTheNameInItsColourNewestLowest)
{
    chat.Add("Ann", kBlue, "hello");
    chat.Add("Bo", kBlue, "ab€defghijklmno"); // "Bo: " and 15: 19 characters in rows of 8
    chat.AddNotice("server");
    // Eight characters per row, in a rectangle whose bottom is at 300. The lowest row starts at
    // 282 and each one above it 18 higher. The name and its separator use up part of the first
    // row: "Bo: " takes four places and leaves four for "ab€d", then "efghijkl" and "mno" follow.
    // "€" counts as one character despite its three bytes.
    const auto texts = Draw(10, 100, 8 * Renderer::kTextAdvance, 200);
    struct Expected {
        std::string text;
        Color3 color;
        float left;
        float top;
    };
    const Expected expected[] = {
        {"server", ChatBox::kNoticeColor, 10, 282},
        {"mno", ChatBox::kTextColor, 10, 264},
        {"efghijkl", ChatBox::kTextColor, 10, 246},
        {"Bo:", kBlue, 10, 228},
        {"ab€d", ChatBox::kTextColor, 46, 228}, // after "Bo: " (four characters)
        {"lo", ChatBox::kTextColor, 10, 210},
        {"Ann:", kBlue, 10, 192},
        {"hel", ChatBox::kTextColor, 55, 192},
    };
    ASSERT_EQ(texts.size(), std::size(expected));
    // The order of drawing is left open here. Equal counts together with a match for each distinct
    // entry mean that nothing is missing and nothing is extra.
    for (const Expected& e : expected) {
        const auto found = std::find_if(texts.begin(), texts.end(), [&](const Draw2D& d) {
            return d.text == e.text && d.color == e.color && d.rect.left == e.left && d.rect.top == e.top;
        });
        EXPECT_NE(found, texts.end()) << e.text;
    }
    // A rectangle two rows high shows only the two lowest rows.
    const auto two = Draw(10, 100, 8 * Renderer::kTextAdvance, 2 * ChatBox::kLineHeight);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].text, "server");
    EXPECT_EQ(two[1].text, "mno");
}

TEST_F(ChatBoxTest, LinesFadeUnlessKeptOrTheInputIsOpen)
{
    chat.Add("A", kBlue, "old");
    // The first line is now one second short of its time. The next update brings its age to
    // exactly kShowMs, which already hides it, while the second line is one second old.
    chat.Update(ChatBox::kShowMs - 1000);
    chat.Add("B", kBlue, "new");
    chat.Update(1000);
    auto shown = [&] {
        std::vector<std::string> out;
        for (const Draw2D& d : Draw(0, 0, 400, 200))
            out.push_back(d.text);
        return out;
    };
    // Newest first, because the rows are drawn from the bottom up. Name and text are separate
    // draws.
    EXPECT_EQ(shown(), (std::vector<std::string>{"B:", "new"}));
    chat.Open();
    // Fading hides a line but does not delete it, so opening the input brings the old one back.
    EXPECT_EQ(shown(), (std::vector<std::string>{"B:", "new", "A:", "old"}));
    chat.Close();
    // Set after closing, so that this flag, and not the open input, is what keeps the lines
    // visible.
    chat.fade = false;
    chat.Update(60000);
    EXPECT_EQ(shown(), (std::vector<std::string>{"B:", "new", "A:", "old"}));
}

TEST_F(ChatBoxTest, InputLineSendsOnEnterAndTakesEveryKeyWhileOpen)
{
    std::vector<std::string> sent;
    chat.onSend = [&](const std::string& text) { sent.push_back(text); };
    // The result tells the caller whether the key was used up. A closed box must answer false, or
    // Enter could not be used for anything else, such as opening it.
    EXPECT_FALSE(chat.OnKeyDown(Key::Enter)); // closed: the caller's key
    EXPECT_FALSE(chat.OnText("a"));

    chat.Open();
    EXPECT_TRUE(chat.OnKeyDown(Key::Enter)); // empty: nothing sent, closed
    EXPECT_FALSE(chat.IsOpen());

    chat.Open();
    // Backspace below removes the "y", so Enter sends "hé". The Q key adds nothing, since
    // characters arrive through OnText and not through key codes.
    for (const char* t : {"h", "é", "y"})
        EXPECT_TRUE(chat.OnText(t));
    EXPECT_TRUE(chat.OnKeyDown(Key::Q)); // not an editing key, still taken
    EXPECT_TRUE(chat.OnKeyDown(Key::Backspace));
    chat.OnKeyDown(Key::Enter);
    EXPECT_FALSE(chat.IsOpen());

    chat.Open();
    EXPECT_TRUE(chat.Input().text.empty()); // opens empty
    chat.OnText("x");
    chat.OnKeyDown(Key::Escape);
    EXPECT_FALSE(chat.IsOpen());
    // One entry for three openings: neither the empty Enter nor the Escape with "x" typed sent
    // anything.
    EXPECT_EQ(sent, (std::vector<std::string>{"hé"}));

    chat.Open();
    // Offers 600 bytes. Input stops at 150, and what does not fit is refused as whole characters,
    // so the text remains valid UTF-8.
    for (int i = 0; i < 200; ++i)
        chat.OnText("€");
    EXPECT_EQ(chat.Input().text.size(), 150u); // fifty of three bytes
}

TEST(ChatInput, AllPrefixSpeaksToEveryoneElseTheTeam)
{
    struct Case {
        std::string line;
        Networking::ChatScope scope;
        std::string text;
    };
    // The prefix counts only at the very start, in lower case, and when a space or the end of the
    // line follows. That is why "/allies come" goes to the team unchanged. A bare "/all" keeps its
    // scope but has an empty text.
    const Case cases[] = {
        {"/all hello there", Networking::ChatScope::All, "hello there"},
        {"/all", Networking::ChatScope::All, ""},
        {"/allies come", Networking::ChatScope::Team, "/allies come"},
        {"hello /all", Networking::ChatScope::Team, "hello /all"},
        {"/ALL x", Networking::ChatScope::Team, "/ALL x"},
        {"", Networking::ChatScope::Team, ""},
    };
    for (const auto& c : cases) {
        const ChatInput input = ParseChatInput(c.line);
        EXPECT_EQ(input.scope, c.scope) << c.line;
        EXPECT_EQ(input.text, c.text) << c.line;
    }
}

} // namespace
} // namespace Dravo
