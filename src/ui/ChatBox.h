// The chat: recent lines drawn from the bottom of a rectangle up, each "Name: text" wrapped at
// the rectangle's width, and an input line that opens on demand. Used by the lobby, character
// select and the match.
#pragma once
#include "net/Packets.h"
#include "ui/TextField.h"

#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace Dravo {

struct ChatLine {
    std::string name;   // empty for a notice
    Color3 nameColor;
    std::string text;
    Color3 textColor;
    float ageMs = 0.0f;
};

class ChatBox {
public:
    static constexpr size_t kMaxLines = 50;        // older lines are dropped
    static constexpr float kShowMs = 10000.0f;     // how long a line stays on screen when fading
    static constexpr int32_t kLineHeight = 18;
    static constexpr int32_t kInputHeight = 24;
    static constexpr Color3 kTextColor{1.0f, 1.0f, 1.0f};
    static constexpr Color3 kNoticeColor{0.95f, 0.85f, 0.45f};

    ChatBox();

    // True: lines leave the screen kShowMs after they came (all show again while the input line
    // is open). False: the newest lines stay.
    bool fade = true;
    // Enter in the input line with some text; the line closes afterwards.
    std::function<void(const std::string&)> onSend;

    // A player's line. Name and text are cleaned again (no control character reaches the screen).
    void Add(std::string_view name, Color3 nameColor, std::string_view text);
    // A line without a name, in the notice colour (the server's own lines and local messages).
    void AddNotice(std::string_view text);
    void Update(float frameTimeMs);
    const std::deque<ChatLine>& Lines() const { return lines; }

    // Opens the input line empty and focused.
    void Open();
    void Close();
    bool IsOpen() const { return open; }
    TextField& Input() { return input; }
    // While the input line is open every key and character goes to it (true); closed, nothing is
    // taken (false).
    bool OnKeyDown(uint8_t key);
    bool OnText(const std::string& utf8);

    // Draws the input line (when open) at the bottom of the rectangle and as many of the newest
    // lines above it as fit, the newest lowest. Nothing is drawn outside the rectangle.
    void Render(Renderer* renderer, int32_t left, int32_t top, int32_t width, int32_t height);

private:
    std::deque<ChatLine> lines; // oldest first
    TextField input;
    bool open = false;
};

// The colour of a player's name: team 0 (even slots) light blue, team 1 (odd slots) light red.
Color3 NameColorOfSlot(int32_t slot);
// What a slot whose player's name never came shows: "Player N", N the slot + 1.
std::string SlotPlayerName(int32_t slot);

// What an input line asks for: "/all <text>" speaks to everyone, anything else to the team.
struct ChatInput {
    Networking::ChatScope scope = Networking::ChatScope::Team;
    std::string text;
};
ChatInput ParseChatInput(std::string_view line);

} // namespace Dravo
