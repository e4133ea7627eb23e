// What the match knows of its players from the server's Social messages: each slot's name and
// score, each team's tally, and the kill-feed, chat and ping entries still on screen; and the
// colours players' names are drawn in. All text here is already cleaned.
#pragma once
#include "net/Packets.h"
#include "render/RenderTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Dravo {

// Lobby slots 0-9; team of a slot is slot % 2 (team 0 the even slots).
constexpr int32_t kMaxSlots = 10;
constexpr int32_t kTeamCount = 2;

constexpr bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < kMaxSlots;
}
constexpr bool IsTeam(int32_t team)
{
    return team >= 0 && team < kTeamCount;
}
constexpr int32_t TeamOfSlot(int32_t slot)
{
    return slot % 2;
}

// Names and pings in their team's colour: team 0 light blue, team 1 light red, others grey.
Color3 TeamNameColor(int32_t team);
// Text without a team: the server's notices, announcements.
constexpr Color3 kNoticeColor{1.0f, 0.85f, 0.35f};
constexpr Color3 kPlainTextColor{1.0f, 1.0f, 1.0f};

// A slot as the server described it; the name is empty until it names the slot.
struct SlotInfo {
    std::string name;
    uint64_t playerId = 0; // 0: a bot
    uint32_t unitId = 0;   // its champion's unit (low 32 bits); 0 while it has none
    uint32_t kills = 0, deaths = 0, assists = 0, minions = 0;
    bool hasScore = false;
};

struct TeamTally {
    uint32_t kills = 0;  // enemy champions slain
    uint32_t towers = 0; // enemy towers and base buildings destroyed
    bool known = false;
};

// A piece of a line in one colour; a line is its pieces side by side.
struct TextRun {
    std::string text;
    Color3 color = kPlainTextColor;
};

// A kill-feed line: shown kFeedLineMs, newest on top, at most kMaxFeedLines at once.
struct FeedLine {
    std::vector<TextRun> runs;
    float ageMs = 0.0f;
};
constexpr float kFeedLineMs = 6000.0f;
constexpr size_t kMaxFeedLines = 6;

// A teammate's ping: a ground point marked for kPingMs.
struct PingMark {
    int32_t slot = 0;
    float x = 0.0f, z = 0.0f;
    float ageMs = 0.0f;
};
constexpr float kPingMs = 3000.0f;
constexpr size_t kMaxPings = 16; // a flood drops the oldest

// A chat line as it came: the sender's name in its team colour (empty for the server's
// notices) and the text. The match hands new ones to its chat box, which shows and fades them.
struct ChatEntry {
    int32_t slot = Networking::ChatPacket::kServerSlot;
    Networking::ChatScope scope = Networking::ChatScope::All;
    TextRun sender;
    std::string text;
};
constexpr size_t kMaxChatEntries = 50; // kept for the chat box; a flood drops the oldest

// The runs of a line side by side, as one string.
std::string JoinRuns(const std::vector<TextRun>& runs);

} // namespace Dravo
