// The names players and bots go by: a player's wish cleaned to what a name may be, the default
// names, and the suffix (" 2", " 3", ...) that keeps every name of a lobby and a match unique.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "game/Champions.h"

namespace Dravo::Server {

// A name as a player sent it (raw bytes of the field), cleaned: valid UTF-8 without control
// characters, at most kNameCharacters characters, every run of spaces one space, none at
// either end. Empty when nothing is left (the player keeps its name).
std::string CleanName(std::string_view bytes);

// "Player N" for the player of lobby slot `slot` (N = slot + 1).
std::string DefaultPlayerName(int slot);
// "Bot <champion name>".
std::string BotName(ChampionId champion);

// `wish` as it is when `isTaken` says nobody has it, else with the first free " 2", " 3", ...;
// the wish is cut (on a character) so that the whole stays within kNameCharacters characters.
std::string UniqueName(const std::string& wish, const std::function<bool(const std::string&)>& isTaken);

} // namespace Dravo::Server
