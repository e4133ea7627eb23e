/*
 * Turns what the scene knows of the players into rows, then shows those rows as a panel or as log
 * lines. Both outputs start from ScoreboardRows, so they list the same players in the same order,
 * and the rows are built anew on each call. For the panel, ScoreboardPlacement computes the height
 * from the row counts and DrawScoreboard then walks down it with the same constants, so a change
 * to one of these layouts has to be made in the other too.
 */
#include "match/Scoreboard.h"

#include "common/Text.h"
#include "game/ClientContent.h"
#include "match/MatchScene.h"
#include "match/Minimap.h"
#include "render/Renderer.h"

#include <algorithm>

namespace Dravo {

namespace {

constexpr Color3 kPanel{0.04f, 0.04f, 0.06f};
constexpr Color3 kFrame{0.45f, 0.45f, 0.45f};
constexpr Color3 kSlotBack{0.0f, 0.0f, 0.0f};
constexpr Color3 kHeading{0.7f, 0.7f, 0.7f};
constexpr int32_t kTitleHeight = 28;
constexpr int32_t kTeamHeight = 24; // a team's heading line
constexpr int32_t kRowHeight = 32;
// Leaves 2 pixels free above and below in a row of kRowHeight.
constexpr int32_t kIcon = 28; // portraits and item slots
constexpr int32_t kPadding = 8;

// Column offsets from the panel's left edge, and their widths.
constexpr int32_t kPortraitX = 8;
constexpr int32_t kNameX = 48, kNameW = 152;
constexpr int32_t kChampionX = 204, kChampionW = 80;
constexpr int32_t kLevelX = 288, kLevelW = 64;
constexpr int32_t kKdaX = 356, kKdaW = 96;
constexpr int32_t kMinionsX = 456, kMinionsW = 60;
// The slots end at 524 + 6 * 30 = 704, inside the full panel width of 740.
constexpr int32_t kItemsX = 524; // six slots of kIcon + 2 pixels

// A slot may be known only in part: what the scene lacks keeps ScoreRow's defaults, such as level
// 1 and an empty inventory.
ScoreRow RowOfSlot(const MatchScene& scene, int32_t slot)
{
    const SlotInfo& info = scene.Slot(slot);
    ScoreRow row;
    row.slot = slot;
    row.team = TeamOfSlot(slot);
    row.name = info.name;
    row.hasScore = info.hasScore;
    row.kills = info.kills;
    row.deaths = info.deaths;
    row.assists = info.assists;
    row.minions = info.minions;
    if (info.unitId != 0) {
        // A unit whose champion the scene cannot tell gets the default one, so a slot's champion
        // stays unset only while it has no unit.
        row.champion = scene.ChampionOfUnit(info.unitId).value_or(kDefaultChampion);
        if (const UnitGrowth* growth = scene.FindGrowth(info.unitId)) {
            row.level = growth->level;
            row.items = growth->items;
        }
    }
    return row;
}

// Escaped for the log, with its quotes escaped too so that the quoted name ends where it should.
std::string QuotedName(const std::string& name)
{
    std::string quoted = "\"";
    // The quote becomes the four characters \x22, so the name a"b is logged as "a\x22b".
    for (char ch : EscapeForLog(name))
        quoted += ch == '"' ? std::string("\\x22") : std::string(1, ch);
    return quoted + "\"";
}

std::string ChampionText(const ScoreRow& row)
{
    return row.champion ? Champion(*row.champion).name : "-";
}

std::string Kda(const ScoreRow& row)
{
    return std::to_string(row.kills) + "/" + std::to_string(row.deaths) + "/" + std::to_string(row.assists);
}

void DrawRow(Renderer& target, const ScoreRow& row, int32_t left, int32_t y)
{
    const int32_t textY = y + (kRowHeight - 18) / 2;
    const auto icon = static_cast<float>(kIcon);
    target.FillRect(left + kPortraitX, y + 2, kIcon, kIcon, kSlotBack);
    if (row.champion)
        target.DrawBitmap(static_cast<float>(left + kPortraitX), static_cast<float>(y + 2), icon, icon,
                          LookOf(*row.champion).portrait);
    // Slots count from 0 but players from 1: an unnamed slot 3 reads "Player 4". A row with
    // neither name nor slot leaves the column blank.
    const std::string name = !row.name.empty() ? row.name : row.slot ? "Player " + std::to_string(*row.slot + 1) : "";
    target.DrawTextLine(left + kNameX, textY, kNameW, 18, TeamNameColor(row.team), name);
    target.DrawTextLine(left + kChampionX, textY, kChampionW, 18, kPlainTextColor, ChampionText(row));
    target.DrawTextLine(left + kLevelX, textY, kLevelW, 18, kPlainTextColor, "Lv " + std::to_string(row.level));
    // The dash keeps a score that has not come apart from a real 0/0/0.
    target.DrawTextLine(left + kKdaX, textY, kKdaW, 18, kPlainTextColor, row.hasScore ? Kda(row) : "-");
    target.DrawTextLine(left + kMinionsX, textY, kMinionsW, 18, kPlainTextColor,
                        row.hasScore ? std::to_string(row.minions) : "-");
    for (int32_t k = 0; k < kInventorySlots; ++k) {
        const int32_t x = left + kItemsX + k * (kIcon + 2);
        target.FillRect(x, y + 2, kIcon, kIcon, kSlotBack);
        target.DrawRect(x, y + 2, kIcon, kIcon, kFrame);
        // An id that the item table does not have leaves just the framed black square. The icon is
        // inset by 1 pixel so that it does not cover the frame.
        if (const ItemRow* item = FindItem(row.items[static_cast<size_t>(k)]))
            target.DrawBitmap(static_cast<float>(x + 1), static_cast<float>(y + 3), icon - 2.0f, icon - 2.0f,
                              item->icon);
    }
}

} // namespace

std::vector<ScoreRow> ScoreboardRows(const MatchScene& scene)
{
    std::vector<ScoreRow> rows;
    for (int32_t slot = 0; slot < kMaxSlots; ++slot) {
        const SlotInfo& info = scene.Slot(slot);
        // Either a name or a score is enough to list a slot; one with neither takes no row here.
        if (info.hasScore || !info.name.empty())
            rows.push_back(RowOfSlot(scene, slot));
    }
    // Champions no score message claims: what the scene shows of them.
    for (const auto& [id, unit] : scene.Units()) {
        // A champion that belongs to a slot is left out here, so that it does not appear a second
        // time beside its slot's row.
        if (unit->kind != UnitKind::Champion || scene.SlotOfUnit(id))
            continue;
        ScoreRow row;
        row.team = unit->team;
        row.champion = unit->champion.value_or(kDefaultChampion);
        row.level = unit->growth.level;
        row.items = unit->growth.items;
        rows.push_back(row);
    }
    // Slots were added in ascending order and the stable sort keeps that order within a team: 0,
    // 1, 2, 3 become 0, 2, 1, 3. The comparison treats two slots of one team as equal, so an
    // unstable sort could swap them.
    std::stable_sort(rows.begin(), rows.end(), [](const ScoreRow& a, const ScoreRow& b) {
        if (a.team != b.team)
            return a.team < b.team;
        return a.slot.has_value() && !b.slot.has_value();
    });
    return rows;
}

std::vector<std::string> ScoreboardLogLines(const MatchScene& scene)
{
    std::vector<std::string> lines;
    for (const ScoreRow& row : ScoreboardRows(scene)) {
        const std::string champion = ChampionText(row);
        const std::string level = " level " + std::to_string(row.level);
        if (!row.slot) {
            lines.push_back("scoreboard: champion " + champion + " team " + std::to_string(row.team) + level);
            continue;
        }
        std::string line = "scoreboard: slot " + std::to_string(*row.slot) + " " + QuotedName(row.name) + " " +
                           champion + level;
        if (row.hasScore)
            line += " " + Kda(row) + " cs " + std::to_string(row.minions);
        lines.push_back(line);
    }
    for (int32_t team = 0; team < kTeamCount; ++team)
        if (const TeamTally& tally = scene.Team(team); tally.known)
            lines.push_back("scoreboard: team " + std::to_string(team) + " kills " + std::to_string(tally.kills) +
                            " towers " + std::to_string(tally.towers));
    return lines;
}

ScoreboardRect ScoreboardPlacement(size_t rows0, size_t rows1, int32_t width, int32_t height)
{
    // A team without rows counts as one row, matching the blank line DrawScoreboard leaves for it.
    // Five rows a team give 28 + 2 * 24 + 10 * 32 + 2 * 8 = 412 pixels.
    const auto rows = static_cast<int32_t>(std::max<size_t>(rows0, 1) + std::max<size_t>(rows1, 1));
    const int32_t panelHeight = kTitleHeight + 2 * kTeamHeight + rows * kRowHeight + 2 * kPadding;
    const int32_t panelWidth = std::min(kScoreboardWidth, width);
    // Centred, but kept above the minimap (and so above the HUD and the chat) where the frame
    // is tall enough.
    const int32_t above = height - MinimapPlacement(width, height).size - 8 - panelHeight;
    // The higher of the two places wins. On a frame 768 high, a panel of 412 centres at 178; a
    // minimap of 200 would allow 768 - 200 - 8 - 412 = 148, so 148 is taken. The floor of 0 keeps
    // the title on screen when the frame is too short for both.
    const int32_t top = std::max(0, std::min((height - panelHeight) / 2, above));
    return {(width - panelWidth) / 2, top, panelWidth, panelHeight};
}

void DrawScoreboard(Renderer& target, const MatchScene& scene, const std::string& clock, int32_t width,
                    int32_t height)
{
    const std::vector<ScoreRow> rows = ScoreboardRows(scene);
    const auto ofTeam0 = [](const ScoreRow& row) { return row.team == 0; };
    const auto count0 = static_cast<size_t>(std::count_if(rows.begin(), rows.end(), ofTeam0));
    const ScoreboardRect panel = ScoreboardPlacement(count0, rows.size() - count0, width, height);
    target.FillRect(panel.left, panel.top, panel.width, panel.height, kPanel);
    target.DrawRect(panel.left, panel.top, panel.width, panel.height, kFrame);
    target.DrawText(panel.left, panel.top + 4, panel.width, 20, "Scoreboard  " + clock);

    int32_t y = panel.top + kTitleHeight + kPadding;
    for (int32_t team = 0; team < kTeamCount; ++team) {
        // The team's name over the names, its tally over the items, the columns' names between.
        const std::string name = "Team " + std::to_string(team) + (scene.OwnTeam() == team ? " (yours)" : "");
        // The team's name may run across the name and champion columns, up to where the level
        // starts.
        target.DrawTextLine(panel.left + kNameX, y + 2, kLevelX - kNameX, 20, TeamNameColor(team), name);
        target.DrawTextLine(panel.left + kKdaX, y + 2, kKdaW, 20, kHeading, "K/D/A");
        target.DrawTextLine(panel.left + kMinionsX, y + 2, kMinionsW, 20, kHeading, "CS");
        if (const TeamTally& tally = scene.Team(team); tally.known)
            target.DrawTextLine(panel.left + kItemsX, y + 2, panel.width - kItemsX - 8, 20, TeamNameColor(team),
                                "kills " + std::to_string(tally.kills) + "  towers " + std::to_string(tally.towers));
        y += kTeamHeight;
        size_t shown = 0;
        for (const ScoreRow& row : rows)
            if (row.team == team) {
                DrawRow(target, row, panel.left, y);
                y += kRowHeight;
                ++shown;
            }
        // Keeps y in step with the one row ScoreboardPlacement reserved for an empty team.
        if (shown == 0)
            y += kRowHeight;
    }
}

} // namespace Dravo
