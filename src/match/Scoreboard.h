// The scoreboard shown while Tab is held: a centred panel with both teams' players (name,
// champion, level, K / D / A, minions, items), each team's kills and towers, and the match
// clock; and the same rows as log lines for whoever reads the client's output.
#pragma once
#include "game/Champions.h"
#include "match/GameObject.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Dravo {

class MatchScene;
class Renderer;

// One player's row. Without names and scores (a server that does not speak them) a row stands
// for a champion in the scene, with what the scene knows of it.
struct ScoreRow {
    std::optional<int32_t> slot; // none: a champion seen without a score message
    int32_t team = 0;
    std::string name; // cleaned; empty when unknown
    std::optional<ChampionId> champion; // none: a slot named before its champion is known
    int32_t level = 1;
    bool hasScore = false;
    uint32_t kills = 0, deaths = 0, assists = 0, minions = 0;
    std::array<int32_t, kInventorySlots> items = {kNoItem, kNoItem, kNoItem, kNoItem, kNoItem, kNoItem};
};

// Team 0's rows, then team 1's, each in slot order; rows without a slot after those with one.
std::vector<ScoreRow> ScoreboardRows(const MatchScene& scene);

// One line per row and per team whose score is known, names escaped:
//   scoreboard: slot 0 "Den" Knight level 7 3/1/2 cs 41
//   scoreboard: champion Archer team 1 level 3
// (a slot whose champion is not known yet says "-" for it).
//   scoreboard: team 0 kills 5 towers 1
std::vector<std::string> ScoreboardLogLines(const MatchScene& scene);

// The panel's place on a W x H frame for the rows of each team: at most kScoreboardWidth wide,
// centred, and raised to clear the minimap where the frame is tall enough.
constexpr int32_t kScoreboardWidth = 740;
struct ScoreboardRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
};
ScoreboardRect ScoreboardPlacement(size_t rows0, size_t rows1, int32_t width, int32_t height);

// Draws the panel; `clock` is the match clock's text ("12:34").
void DrawScoreboard(Renderer& renderer, const MatchScene& scene, const std::string& clock, int32_t width,
                    int32_t height);

} // namespace Dravo
