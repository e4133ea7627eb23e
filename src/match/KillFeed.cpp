/*
 * Turns a kill-feed packet or the match's end into coloured text lines, and draws such lines at
 * the top right of the frame. The packet is checked first, and a bad one yields no lines, which
 * MatchScene logs as dropped. MatchScene otherwise puts the lines into its deque one by one at the
 * front, and drawing walks that deque from the top down.
 */
#include "match/KillFeed.h"

#include "game/UnitKind.h"
#include "render/Renderer.h"

#include <algorithm>

namespace Dravo {

using namespace Networking;

namespace {

constexpr Color3 kBand{0.0f, 0.0f, 0.0f};
constexpr int32_t kMargin = 8;
constexpr int32_t kTopOffset = 10; // level with the clock

// Who struck: a champion's slot by name, else what kind of unit it was.
std::optional<TextRun> KillerRun(const KillFeedPacket& packet, const std::function<std::string(int32_t)>& nameOf)
{
    // A valid slot wins over killerKind, which is read only when no slot is given.
    if (IsSlot(packet.killerSlot))
        return TextRun{nameOf(packet.killerSlot), TeamNameColor(TeamOfSlot(packet.killerSlot))};
    switch (static_cast<UnitKind>(packet.killerKind)) {
    case UnitKind::Minion: return TextRun{"A minion"};
    case UnitKind::Tower: return TextRun{"A tower"};
    case UnitKind::Champion: return TextRun{"A champion"};
    // With no killer to name, a slain champion's line reads "died" and a building's starts with
    // "Someone".
    default: return std::nullopt;
    }
}

std::string MultiKillText(uint32_t count)
{
    // The caller asks only for counts of 2 or more, so the default is for longer streaks: 6 gives
    // "6 kills in a row!".
    switch (count) {
    case 2: return "Double kill!";
    case 3: return "Triple kill!";
    case 4: return "Quadruple kill!";
    case 5: return "Quintuple kill!";
    default: return std::to_string(count) + " kills in a row!";
    }
}

} // namespace

std::vector<FeedLine> KillFeedLines(const KillFeedPacket& packet, const std::function<std::string(int32_t)>& nameOf)
{
    // kNoSlot is valid and means no player struck; another number outside the slots rejects the
    // whole message.
    const bool knownKiller = packet.killerSlot == KillFeedPacket::kNoSlot || IsSlot(packet.killerSlot);
    if (!knownKiller || !IsTeam(packet.victimTeam) || packet.event > static_cast<uint32_t>(KillEvent::BaseDestroyed))
        return {};
    const auto event = static_cast<KillEvent>(packet.event);
    if (event == KillEvent::ChampionSlain && !IsSlot(packet.victimSlot))
        return {};

    const std::optional<TextRun> killer = KillerRun(packet, nameOf);
    FeedLine deed;
    if (event == KillEvent::ChampionSlain) {
        const TextRun victim{nameOf(packet.victimSlot), TeamNameColor(TeamOfSlot(packet.victimSlot))};
        if (killer)
            deed.runs = {*killer, {" slew "}, victim};
        else
            deed.runs = {victim, {" died"}};
    } else {
        const char* what = event == KillEvent::TowerDestroyed ? "a tower" : "the base";
        deed.runs = {killer.value_or(TextRun{"Someone"}), {" destroyed "}, {what, TeamNameColor(packet.victimTeam)}};
    }
    std::vector<FeedLine> lines{deed};
    if (event != KillEvent::ChampionSlain)
        return lines;
    // Each line is pushed above the one before, so the multi-kill ends up on top, then first
    // blood, then the deed.
    if (packet.flags & KillFeedPacket::kFirstBlood)
        lines.push_back({{{"First blood!", kNoticeColor}}});
    if (packet.multiKill >= 2)
        lines.push_back({{{MultiKillText(packet.multiKill), kNoticeColor}}});
    return lines;
}

FeedLine MatchEndLine(int32_t winningTeam, std::optional<int32_t> ownTeam)
{
    if (ownTeam)
        return {{{*ownTeam == winningTeam ? "Victory" : "Defeat", kNoticeColor}}};
    return {{{"Team " + std::to_string(winningTeam) + " wins", kNoticeColor}}};
}

// A third of the frame, between 280 and 420 pixels: room for two full names and the verb.
int32_t KillFeedWidth(int32_t width)
{
    // A width of 1024 gives 341, while 1920 would give 640 and is held to 420.
    return std::clamp(width / 3, 280, 420);
}

void DrawKillFeed(Renderer& renderer, const std::deque<FeedLine>& lines, int32_t width, int32_t)
{
    const int32_t boxWidth = KillFeedWidth(width);
    const int32_t right = width - kMargin;
    int32_t y = kTopOffset;
    for (const FeedLine& line : lines) {
        // Right-aligned: the band is as wide as the line (cut to the box), the runs side by side.
        const int32_t textWidth = std::min(Renderer::TextWidth(JoinRuns(line.runs)), boxWidth - 8);
        // The 8 pixels are 4 of padding on each side. At width 1280, a text 100 wide has its band
        // from 1164 to 1272 and starts at 1168.
        const int32_t left = right - textWidth - 8;
        renderer.FillRect(left, y, textWidth + 8, kFeedLineHeight, kBand);
        int32_t x = left + 4;
        for (const TextRun& run : line.runs) {
            // What is left of the line's text width; a run that overruns it is cut and the runs
            // after it are skipped.
            const int32_t room = left + 4 + textWidth - x;
            if (room <= 0)
                break;
            renderer.DrawTextLine(x, y + 1, room, kFeedLineHeight - 2, run.color, run.text);
            x += std::min(Renderer::TextWidth(run.text), room);
        }
        y += kFeedLineHeight + 2;
    }
}

} // namespace Dravo
