// The kill feed in the match's top-right corner: the lines a kill-feed message or the match's
// end adds, and how they are drawn (newest on top, each line kept inside its box).
#pragma once
#include "match/Social.h"
#include "net/Packets.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Dravo {

class Renderer;

// The lines a kill-feed message adds, in the order they go on top: the deed ("Den slew Bot
// Archer", "A minion destroyed a tower"), then "First blood!" and the multi-kill ("Double
// kill!"...). `nameOf` gives a slot's name (slots 0-9 only). Empty when the message is not one
// the feed can tell: an unknown event, a team outside 0-1, a slot outside 0-9 or a champion
// slain without a victim slot.
std::vector<FeedLine> KillFeedLines(const Networking::KillFeedPacket& packet,
                                    const std::function<std::string(int32_t slot)>& nameOf);

// The match's end: "Victory" or "Defeat" for the own team when it is known, else "Team N wins".
FeedLine MatchEndLine(int32_t winningTeam, std::optional<int32_t> ownTeam);

// Where the feed's lines lie on a W x H frame: right-aligned boxes below the top edge, clear of
// the clock in the middle.
constexpr int32_t kFeedLineHeight = 20;
int32_t KillFeedWidth(int32_t width);

// The feed, newest first, on a dark band per line; a line longer than its box is cut.
void DrawKillFeed(Renderer& renderer, const std::deque<FeedLine>& lines, int32_t width, int32_t height);

} // namespace Dravo
