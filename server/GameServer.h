// The server's session: lobby of ten slots, character select, then the match, over a
// ServerTransport; once a base building falls the players are kept a while to see the end, then
// let go, and the lobby opens again. Each Poll services the network, applies what players asked
// for, runs the whole 1/60 s steps that are due and sends their frames. Everything a client
// sends is checked (exact size, known type for the phase, values in range, own champion only)
// before use; a match packet becomes the simulation's order where it is read.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "DiscoveryAnswers.h"
#include "DiscoveryTransport.h"
#include "Pathfinder.h"
#include "net/LanDiscovery.h"
#include "net/Packets.h"
#include "ServerTransport.h"
#include "Simulation.h"
#include "StreamFeed.h"

namespace Dravo::Server {

// How long the connections stay open after the end of a match, so clients can show it.
constexpr int kMatchEndLingerMs = 30000;
// Chat lines and pings a player may send in any window of kSocialWindowMs (more are refused).
constexpr int kSocialWindowMs = 5000;
constexpr std::size_t kChatLinesPerWindow = 5;
constexpr std::size_t kPingsPerWindow = 3;
// A connection during a match may say Hello and ask to rejoin within this time; else it goes.
constexpr int kRejoinWaitMs = 5000;
// How long a match nobody is connected to keeps running, so that its players can come back.
constexpr int kEmptyMatchKeptMs = 180000;

struct ServerOptions {
    std::string bindAddress;      // "" = every address
    std::uint16_t port = 23119;
    int selectMs = 10000;         // character select time
    bool skipSelect = false;      // start the match straight from the lobby
    int bots = kSlotCount;        // bots for empty champion slots
    std::uint32_t seed = 1;
    std::string gameDir = ".";    // folder holding the archives
    int buildingHealthPercent = 100;            // health of towers and base buildings, in %
    int matchEndLingerMs = kMatchEndLingerMs;   // from the end of a match to the lobby
    // How long a match whose players have all left runs on for them to come back (those whose
    // Hello named Rejoin); 0 = back to the lobby at once.
    int emptyMatchKeptMs = kEmptyMatchKeptMs;
    std::string name;             // told to LAN searches (the program puts the host name here)
    std::uint16_t lanPort = Networking::kLanDiscoveryPort; // LAN discovery; 0 = none
    // The protocol features the server offers (its Hello answers name no other): all it knows
    // by default; fewer to play as a server from before some of them.
    std::uint32_t features = Networking::kKnownFeatures;
};

class GameServer {
public:
    enum class Phase { Lobby, CharacterSelect, Match, MatchEnd };
    static constexpr int kMaxPlayers = kSlotCount;

    // `transport` is not owned; `log` receives one line per notable event.
    GameServer(const ServerOptions& options, ServerTransport& transport, Pathfinder pathfinder, std::ostream& log);
    ~GameServer();

    // One pass of the loop at `nowMs` (a steady clock in milliseconds): network events (waiting
    // up to `waitMs` for the first), then the phase's timers and the match steps that are due.
    void Poll(std::int64_t nowMs, int waitMs = 0);

    // Answers the LAN discovery queries that have arrived on `discovery` with the server's
    // name, players and phase (DiscoveryAnswers: at most a hundred a second).
    void AnswerDiscovery(DiscoveryTransport& discovery, std::int64_t nowMs);

    Phase CurrentPhase() const { return phase_; }
    std::size_t PlayerCount() const { return players_.size(); }
    const Simulation* Match() const { return simulation_.get(); }
    // The running match, for tests that change it; null outside a match.
    Simulation* Match() { return simulation_.get(); }
    // The champion `slot` has chosen or was given (character select and the match that
    // follows it); none for a slot nobody plays or that has not chosen yet.
    std::optional<ChampionId> ChampionOfSlot(int slot) const
    {
        return slot >= 0 && slot < kSlotCount ? picks_[std::size_t(slot)].champion : std::nullopt;
    }

private:
    struct Player {
        std::uint64_t id = 0; // also the transport's peer id
        int slot = 0;
        bool ready = false;
        bool lockedIn = false;
        // The features the player's client named in its Hello and this server knows too;
        // 0 for a client that never said Hello (it gets the original messages only).
        std::uint32_t features = 0;
        bool HasRoster() const { return (features & Networking::Features::Roster) != 0; }
        bool HasSocial() const { return (features & Networking::Features::Social) != 0; }
        bool HasRejoin() const { return (features & Networking::Features::Rejoin) != 0; }
        // The state stream of a player whose Hello named it: its snapshots and acknowledgements.
        std::optional<StreamFeed> stream;
        // Unique among the players; "Player N" from the slot it joined until it names itself.
        std::string name;
        // When its last chat lines and pings were taken (at most a window's worth each).
        std::deque<std::int64_t> chatAtMs, pingAtMs;
    };

    // A slot's champion in character select: chosen (may change), then locked in. A choice
    // reserves the champion in the slot's team as much as a lock does.
    struct SlotPick {
        std::optional<ChampionId> champion;
        bool locked = false;
    };

    void OnConnect(std::uint64_t peer);
    void OnDisconnect(std::uint64_t peer);
    void OnReceive(std::uint64_t peer, const std::vector<std::uint8_t>& bytes);
    // Whether one more chat line or ping fits the player's sliding window; counts it if so.
    bool TakeTurn(std::deque<std::int64_t>& recent, std::size_t limit) const;
    void OnHello(Player& player, const std::vector<std::uint8_t>& bytes);
    void OnLobbyPacket(Player& player, std::uint32_t type, const std::vector<std::uint8_t>& bytes);
    void OnMatchPacket(Player& player, std::uint32_t type, const std::vector<std::uint8_t>& bytes);
    void Drop(std::uint64_t peer, const std::string& reason);
    // The type of a client packet that passed the checks (known, exact size); none, with the
    // drop's line, for one that did not.
    std::optional<std::uint32_t> CheckedType(std::uint64_t peer, const std::vector<std::uint8_t>& bytes);

    // ---- Rejoining a running match (players whose Hello named Rejoin)
    // A connection during a match: it may say Hello and ask for a kept slot back, nothing else.
    struct Newcomer {
        std::int64_t deadlineMs = 0; // dropped at this time unless it rejoined
        std::uint32_t features = 0;  // as its Hello named them (and this server knows)
    };
    void OnNewcomerPacket(std::uint64_t peer, const std::vector<std::uint8_t>& bytes);
    void OnRejoin(std::uint64_t peer, const std::vector<std::uint8_t>& bytes);
    // The answer `outcome` to a refused rejoin, its line, and the peer let go after it.
    void RefuseRejoin(std::uint64_t peer, Networking::RejoinOutcome outcome, const std::string& reason);
    // The slot whose secret is `secret`; every kept secret is compared in full.
    std::optional<int> FindSlotOfSecret(const Networking::RejoinKey& secret) const;
    // Everything a player back in the match needs to play on, as the start and the steps since
    // told its team: its champion, the team's view, names, scores, gold, and its secret again.
    void SendJoin(const Player& player);
    // Each player whose Hello named Rejoin gets a fresh secret for its slot.
    void SendRejoinSecrets();
    // Lets newcomers past their time go; ends a match nobody came back to.
    void CheckRejoinTimes(std::int64_t nowMs);

    // ---- Names, chat and pings (players whose Hello named Social)
    void OnSocialPacket(Player& player, std::uint32_t type, const std::vector<std::uint8_t>& bytes);
    void OnPlayerName(Player& player, const std::vector<std::uint8_t>& bytes);
    void OnChat(Player& player, const std::vector<std::uint8_t>& bytes);
    void OnPing(Player& player, const std::vector<std::uint8_t>& bytes);
    // Whether another player goes by `name`.
    bool IsNameTaken(const std::string& name, std::uint64_t except) const;
    // The name of `slot` (a player's, or in a match the simulation's) to the Social players
    // `to` accepts; every Social player without a filter.
    void SendName(int slot, std::uint64_t playerId, const std::string& name,
                  const std::function<bool(const Player&)>& to = {});
    // The names a newcomer to the phase should know: the players' (lobby, character select) or
    // every slot that plays (match).
    void SendNamesTo(const Player& player);
    void SendToSocial(const Networking::BasePacket& packet, const std::function<bool(const Player&)>& to);

    void AnnounceSlot(const Player& player);
    void CheckLobbyDone(std::int64_t nowMs);
    void StartSelect(std::int64_t nowMs);
    void StartMatch(std::int64_t nowMs);

    // ---- Picks (character select)
    void OnPickChampion(Player& player, const std::vector<std::uint8_t>& bytes);
    void OnLockIn(Player& player);
    // Clears every slot's pick; the players who never said Hello with Roster get the knight.
    void ResetPicks();
    // The slots a match starting now would play: the players' and, lowest slots first, the
    // empty ones the bots take (as the simulation places them).
    std::array<bool, kSlotCount> PlayedSlots() const;
    std::array<bool, kSlotCount> HumanSlots() const;
    // Whether a teammate's slot (any slot of `slot`'s team but `slot`) has chosen `champion`,
    // and whether every champion is so taken (then a repeat is allowed).
    bool IsTakenInTeam(int slot, ChampionId champion) const;
    bool IsRosterFullInTeam(int slot) const;
    // A champion drawn for `slot` from the server's dice: one no teammate has, keeping enough
    // of those for the team's players who have not chosen yet; else a repeat.
    ChampionId DrawChampion(int slot);
    // Every slot that plays gets a champion: a choice counts as locked, none gets one drawn.
    void FillPicks();
    void BotPicks(std::int64_t nowMs);
    // The slot's pick to the players of its team who said Hello with Roster.
    void SendPickState(int slot);
    void SendPickStateTo(std::uint64_t peer, int slot);
    void RunSteps(std::int64_t nowMs);
    void SendStep();
    void LetPlayersGo(std::int64_t nowMs);
    void ReturnToLobby();
    void Broadcast(std::span<const std::uint8_t> bytes);
    void SendTo(std::uint64_t peer, const Networking::BasePacket& packet);
    void BroadcastPacket(const Networking::BasePacket& packet);
    std::optional<int> FirstFreeSlot() const;
    // Whether a player plays in the team of `slot`; whether all of them have locked in.
    bool TeamHasPlayers(int slot) const;
    bool TeamLockedIn(int slot) const;

    ServerOptions options_;
    ServerTransport& transport_;
    Pathfinder pathfinder_; // each match gets a copy
    std::ostream& log_;

    Phase phase_ = Phase::Lobby;
    std::map<std::uint64_t, Player> players_; // by id, at most kMaxPlayers
    bool lobbyChanged_ = false;
    std::int64_t selectEndMs_ = 0;
    std::int64_t nextRemainingMs_ = 0; // when select's time left is told again
    std::array<SlotPick, kSlotCount> picks_{};
    // When each bot slot chooses during select (none: a player's slot, or already chosen).
    std::array<std::optional<std::int64_t>, kSlotCount> botPickAtMs_{};
    std::mt19937 dice_; // the server's own stream, from the seed: picks drawn for players and bots

    // Match
    std::unique_ptr<Simulation> simulation_;
    struct QueuedOrder {
        int slot;
        Order order;
    };
    std::vector<QueuedOrder> orders_; // given to the simulation before the next step
    std::int64_t matchStartMs_ = 0;
    std::uint64_t stepsRun_ = 0;
    std::int64_t lingerEndMs_ = 0; // when the players of an ended match are let go
    // The secret of each slot whose player may come back (its Hello named Rejoin).
    std::array<std::optional<Networking::RejoinKey>, kSlotCount> rejoinKeys_{};
    std::map<std::uint64_t, Newcomer> newcomers_;
    std::optional<std::int64_t> nobodySinceMs_; // since when a running match has no player
    std::vector<TransportEvent> events_;
    std::int64_t nowMs_ = 0; // the clock of the Poll running, for the chat and ping limits

    DiscoveryAnswers discoveryAnswers_;
};

const char* PhaseName(GameServer::Phase phase);

} // namespace Dravo::Server
