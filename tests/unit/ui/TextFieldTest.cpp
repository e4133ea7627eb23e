// The text field: typing and editing by whole characters, the limits, Enter and Escape, and a
// long text that stays inside the box.
#include "app/KeyCodes.h"
#include "common/Text.h"
#include "render/RecordingDevice.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

// The field and the window each define their own key codes. Comparing them in a constexpr function
// lets the assertion below stop the build if a pair drifts apart, instead of leaving an editing
// key that does nothing.
constexpr bool SameKeys()
{
    const uint8_t pairs[][2] = {{EditKey::Escape, Key::Escape}, {EditKey::Enter, Key::Enter},
                                {EditKey::Backspace, Key::Backspace}, {EditKey::Delete, Key::Delete},
                                {EditKey::Right, Key::Right}, {EditKey::Left, Key::Left},
                                {EditKey::Home, Key::Home}, {EditKey::End, Key::End}};
    for (const auto& pair : pairs)
        if (pair[0] != pair[1])
            return false;
    return true;
}
static_assert(SameKeys(), "a text field's keys are the window's key codes");

// "é" is two bytes, "€" three, "𝄞" four.
TEST(TextField, EditsByWholeCharacters)
{
    // The caret is a count of characters, not a byte offset: after "aé€𝄞" it is 4, although the
    // text is 10 bytes long.
    struct Case {
        const char* name;
        std::vector<std::string> typed;
        std::vector<uint8_t> keys; // after typing
        std::string text;
        size_t caret;
    };
    // In "delete in the middle" the caret goes from 3 to 1 with two steps left, then Delete takes
    // the "€" after it and the caret stays at 1. Backspace takes the character before the caret
    // instead.
    const Case cases[] = {
        {"typing", {"a", "é", "€", "𝄞"}, {}, "aé€𝄞", 4},
        {"backspace four-byte", {"a", "𝄞"}, {Key::Backspace}, "a", 1},
        {"backspace at start", {"é"}, {Key::Home, Key::Backspace}, "é", 0},
        {"delete in the middle", {"a", "€", "b"}, {Key::Left, Key::Left, Key::Delete}, "ab", 1},
        {"delete at end", {"é"}, {Key::Delete}, "é", 1},
        {"insert before a character", {"€", "b"}, {Key::Home, Key::Right}, "€b", 1},
        {"arrows stop at the ends", {"é"}, {Key::Right, Key::Left, Key::Left, Key::Left}, "é", 0},
        {"home then end", {"x", "y"}, {Key::Home, Key::End}, "xy", 2},
    };
    for (const auto& c : cases) {
        TextField field;
        for (const auto& t : c.typed)
            EXPECT_TRUE(field.OnText(t)) << c.name;
        // An editing key counts as taken even when it has nothing to do, such as Backspace at the
        // start or Delete at the end.
        for (uint8_t key : c.keys)
            EXPECT_TRUE(field.OnKeyDown(key)) << c.name;
        EXPECT_EQ(field.text, c.text) << c.name;
        EXPECT_EQ(field.caret, c.caret) << c.name;
    }
    TextField field;
    // SetText leaves the caret at the end, 2. One step left makes it 1, and the inserted character
    // moves it to 2 again.
    field.SetText("ab");
    field.OnKeyDown(Key::Left);
    field.OnText("é");
    EXPECT_EQ(field.text, "aéb"); // inserted at the caret
    EXPECT_EQ(field.caret, 2u);
    // Keys that do no editing are left to the caller. Space is one of them, because a typed space
    // comes in as text.
    EXPECT_FALSE(field.OnKeyDown(Key::Up));
    EXPECT_FALSE(field.OnKeyDown(Key::Space));
}

TEST(TextField, RefusesWhatPassesALimitOrIsNotPrintable)
{
    struct Case {
        const char* name;
        size_t maxCharacters, maxBytes;
        std::string start, typed;
        bool taken;
        std::string text;
    };
    // The two limits apply separately. "abc" and "€" would make 6 bytes against a limit of 5, so
    // the character is refused; "é" makes exactly 5 and fits. OnText takes its input whole or not
    // at all, also when a paste is just one character too long.
    const Case cases[] = {
        {"character limit", 3, 64, "abc", "d", false, "abc"},
        {"byte limit splits no character", 16, 5, "abc", "€", false, "abc"},
        {"byte limit exactly reached", 16, 5, "abc", "é", true, "abcé"},
        {"a paste past the limit is refused whole", 4, 64, "", "abcde", false, ""},
        {"control character", 16, 64, "a", "\x1b", false, "a"},
        {"invalid UTF-8", 16, 64, "a", "\xc3", false, "a"},
        {"bidirectional override", 16, 64, "a", "\u202e", false, "a"},
    };
    for (const auto& c : cases) {
        TextField field;
        // The limits have to be in place before SetText, which cuts its text to them.
        field.maxCharacters = c.maxCharacters;
        field.maxBytes = c.maxBytes;
        field.SetText(c.start);
        EXPECT_EQ(field.OnText(c.typed), c.taken) << c.name;
        EXPECT_EQ(field.text, c.text) << c.name;
    }
    TextField field; // SetText cleans and cuts too
    field.maxCharacters = 4;
    // The literal is split because a hex escape swallows every hex digit after it, so "\x01b"
    // would be one escape. Unlike OnText, SetText keeps what is good: the two bad bytes go,
    // "ab€€€" remains, and the limit cuts it to four characters.
    field.SetText("a\x01" "b\xff€€€");
    EXPECT_EQ(field.text, "ab€€");
    EXPECT_EQ(field.caret, 4u);
}

TEST(TextField, EnterSubmitsEscapeCancelsAClickFocuses)
{
    TextField field;
    field.SetBounds(100, 100, 200, 24);
    std::vector<std::string> log;
    field.onSubmit = [&](const std::string& text) { log.push_back("submit " + text); };
    field.onCancel = [&] { log.push_back("cancel"); };
    field.SetText("hi é");
    // The field has no focus yet, as the check further down shows. OnKeyDown does not test for it,
    // so choosing which field receives a key is up to the caller.
    EXPECT_TRUE(field.OnKeyDown(Key::Enter));
    EXPECT_TRUE(field.OnKeyDown(Key::Escape));
    EXPECT_EQ(log, (std::vector<std::string>{"submit hi é", "cancel"}));

    EXPECT_FALSE(field.focused);
    // Two character widths and two pixels into the text, so the nearest boundary is the one after
    // "hi".
    field.OnClick(100 + TextField::kPadding + 2 * Renderer::kTextAdvance + 2, 110);
    EXPECT_TRUE(field.focused);
    EXPECT_EQ(field.caret, 2u); // nearest boundary to the click
    // Far beyond the last character but still inside the box, so the caret stops at the end of the
    // four characters.
    field.OnClick(299, 110);
    EXPECT_EQ(field.caret, 4u);
}

TEST(TextField, LongTextScrollsToTheCaretAndNeverPassesTheBox)
{
    Renderer renderer(std::make_unique<RecordingDevice>());
    auto& device = *static_cast<RecordingDevice*>(renderer.GetDevice());
    TextField field;
    field.maxCharacters = 150;
    field.maxBytes = 150;
    field.SetBounds(50, 40, 100, 24); // ten characters fit
    field.focused = true;
    ASSERT_EQ(field.VisibleCharacters(), 10u);
    // Alternates one-byte and three-byte characters, starting with "x" and ending with "€".
    // Scrolling by bytes would then cut a character apart or show the wrong ones. The 30
    // characters take 60 bytes, well within both limits.
    for (int i = 0; i < 30; ++i)
        field.OnText(i % 2 ? "€" : "x");

    // Checks the left and right edges of every draw, box and caret included, as scrolling could
    // push a draw past either side.
    auto checkInside = [&](const char* when) {
        for (const Draw2D& d : device.draws) {
            EXPECT_GE(d.rect.left, 50.0f) << when;
            EXPECT_LE(d.rect.right, 150.0f) << when;
        }
    };
    device.draws.clear();
    field.Render(&renderer);
    checkInside("caret at the end");
    ASSERT_EQ(device.draws.size(), 4u); // box, frame, text, caret
    // The caret stands after the last character and takes one of the ten places, which leaves nine
    // for the text.
    EXPECT_EQ(device.draws[2].text, "€x€x€x€x€"); // the last nine and room for the caret
    // The caret starts where the text ends, with one pixel of tolerance.
    EXPECT_GT(device.draws[3].rect.left, device.draws[2].rect.right - 1);

    field.OnKeyDown(Key::Home);
    device.draws.clear();
    field.Render(&renderer);
    checkInside("caret at the start");
    // With the caret in front of the first character no place has to be kept free, so all ten
    // characters are drawn.
    EXPECT_EQ(device.draws[2].text, "x€x€x€x€x€");
    EXPECT_EQ(device.draws[3].rect.left, 50.0f + TextField::kPadding);

    field.Update(TextField::kBlinkMs + 1); // the caret blinks off
    device.draws.clear();
    field.Render(&renderer);
    // Box, frame and text remain; the caret is left out altogether and not drawn in another
    // colour.
    EXPECT_EQ(device.draws.size(), 3u);
}

TEST(TextField, PlaceholderIsGreyWhileEmptyAndUnfocused)
{
    Renderer renderer(std::make_unique<RecordingDevice>());
    auto& device = *static_cast<RecordingDevice*>(renderer.GetDevice());
    TextField field;
    field.SetBounds(0, 0, 200, 24);
    field.placeholder = "Your name";
    field.Render(&renderer);
    // Box, frame and placeholder. An unfocused field draws no caret.
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[2].text, "Your name");
    EXPECT_EQ(device.draws[2].color, (Color3{0.5f, 0.5f, 0.5f}));
    // Copied before the draws are cleared, as the entry it comes from is about to go.
    const Color3 unfocusedFrame = device.draws[1].color;
    field.focused = true;
    device.draws.clear();
    field.Render(&renderer);
    EXPECT_NE(device.draws[1].color, unfocusedFrame);
    // Focus alone removes the placeholder, even though the field is still empty.
    for (const Draw2D& d : device.draws)
        EXPECT_NE(d.text, "Your name");
}

} // namespace
} // namespace Dravo
