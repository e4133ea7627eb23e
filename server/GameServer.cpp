// Lobby, character select and match sessions of the reference server.
#include "GameServer.h"

#include <algorithm>
#include <ostream>
#include <random>

#include "common/ByteReader.h"
#include "common/Text.h"
#include "Abilities.h"
#include "Names.h"
#include "net/Packets.h"
#include "net/Protocol.h"

namespace Dravo::Server {

using namespace Dravo::Networking;

namespace {

// A server that falls this many steps behind skips them instead of racing to catch up.
constexpr std::uint64_t kMaxCatchUpSteps = 30;
// Commands one player may give for a single step; a client sends a held cast once per frame.
constexpr std::size_t kMaxCommandsPerStep = 16;
// Bots choose one after another, at most this far apart (closer in a short select, so that all
// have chosen well before its end).
constexpr std::int64_t kBotPickIntervalMs = 700;

int TeamOfSlot(int slot)
{
    return slot % 2;
}

const char* NameOf(ChampionId champion)
{
    return Champion(champion).name;
}

} // namespace

const char* PhaseName(GameServer::Phase phase)
{
    switch (phase) {
    case GameServer::Phase::Lobby: return "lobby";
    case GameServer::Phase::CharacterSelect: return "character select";
    case GameServer::Phase::MatchEnd: return "match end";
    default: return "match";
    }
}

GameServer::GameServer(const ServerOptions& options, ServerTransport& transport, Pathfinder pathfinder,
                       std::ostream& log)
    : options_(options), transport_(transport), pathfinder_(std::move(pathfinder)), log_(log),
      dice_(options.seed), discoveryAnswers_(options.name, options.port, kMaxPlayers)
{
}

GameServer::~GameServer() = default;

// ---- Loop -----------------------------------------------------------------------------------

void GameServer::Poll(std::int64_t nowMs, int waitMs)
{
    nowMs_ = nowMs;
    events_.clear();
    transport_.Service(events_, waitMs);
    for (const TransportEvent& event : events_) {
        switch (event.kind) {
        case TransportEvent::Kind::Connect: OnConnect(event.peer); break;
        case TransportEvent::Kind::Disconnect: OnDisconnect(event.peer); break;
        case TransportEvent::Kind::Receive: OnReceive(event.peer, event.bytes); break;
        }
    }
    if (phase_ == Phase::Lobby || phase_ == Phase::CharacterSelect)
        CheckLobbyDone(nowMs);
    if (phase_ == Phase::Match)
        CheckRejoinTimes(nowMs);
    if (phase_ == Phase::Match)
        RunSteps(nowMs);
    if (phase_ == Phase::MatchEnd)
        LetPlayersGo(nowMs);
    transport_.Flush();
}

void GameServer::AnswerDiscovery(DiscoveryTransport& discovery, std::int64_t nowMs)
{
    const LanGameState state = phase_ == Phase::Lobby ? LanGameState::Lobby : LanGameState::Match;
    discoveryAnswers_.Answer(discovery, nowMs, static_cast<int>(players_.size()), state);
}

// ---- Connections ----------------------------------------------------------------------------

void GameServer::OnConnect(std::uint64_t peer)
{
    if (phase_ == Phase::Match) {
        // Perhaps a player coming back: it has a few seconds to say so.
        newcomers_[peer] = {nowMs_ + kRejoinWaitMs, 0};
        return;
    }
    if (phase_ != Phase::Lobby) {
        log_ << "connection refused: " << PhaseName(phase_) << " running\n";
        transport_.Disconnect(peer);
        return;
    }
    std::optional<int> slot = FirstFreeSlot();
    if (players_.size() >= kMaxPlayers || !slot) {
        log_ << "connection refused: server full\n";
        transport_.Disconnect(peer);
        return;
    }
    Player& player = players_[peer];
    player.id = peer;
    player.slot = *slot;
    player.name = UniqueName(DefaultPlayerName(*slot), [&](const std::string& name) { return IsNameTaken(name, peer); });
    log_ << "player " << peer << " joined\n";
    // The newcomer first learns who is already there, then everybody learns of the newcomer.
    for (const auto& [id, other] : players_) {
        if (id == peer)
            continue;
        LobbySlotPacket slotPacket;
        slotPacket.slot = other.slot;
        slotPacket.playerId = other.id;
        slotPacket.ready = other.ready;
        SendTo(peer, slotPacket);
    }
    AnnounceSlot(player);
    log_ << "player " << peer << " took slot " << player.slot << '\n';
    log_ << "player " << peer << " is named \"" << EscapeForLog(player.name) << "\"\n";
    SendName(player.slot, peer, player.name);
    lobbyChanged_ = true;
}

void GameServer::OnDisconnect(std::uint64_t peer)
{
    if (newcomers_.erase(peer) > 0)
        return;
    auto it = players_.find(peer);
    if (it == players_.end())
        return;
    const int slot = it->second.slot;
    players_.erase(it);
    log_ << "player " << peer << " left\n";
    const bool mayComeBack = std::any_of(rejoinKeys_.begin(), rejoinKeys_.end(), [](const auto& key) { return key; });
    if (players_.empty() && phase_ == Phase::Match && mayComeBack && options_.emptyMatchKeptMs > 0) {
        // The match runs on with bots, so that its players can come back for a while.
        simulation_->SetBot(slot, true);
        nobodySinceMs_ = nowMs_;
        log_ << "everybody left: the match keeps running for " << options_.emptyMatchKeptMs / 1000 << " s\n";
        return;
    }
    if (players_.empty() && phase_ != Phase::Lobby) {
        // Nobody is left to play: the server opens its lobby again for a new match.
        log_ << "everybody left: back to the lobby\n";
        ReturnToLobby();
        return;
    }
    if (phase_ == Phase::Match) {
        simulation_->SetBot(slot, true);
        return;
    }
    if (phase_ == Phase::MatchEnd)
        return;
    if (phase_ == Phase::Lobby) {
        LobbyPlayerLeftPacket left;
        left.id = peer;
        BroadcastPacket(left);
    }
    if (phase_ == Phase::CharacterSelect) {
        // The champion is free again; should a bot take the slot, it gets one at the start.
        picks_[std::size_t(slot)] = {};
        SendPickState(slot);
    }
    lobbyChanged_ = true;
}

std::optional<int> GameServer::FirstFreeSlot() const
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        bool taken = std::any_of(players_.begin(), players_.end(),
                                 [slot](const auto& entry) { return entry.second.slot == slot; });
        if (!taken)
            return slot;
    }
    return std::nullopt;
}

// ---- Received packets -----------------------------------------------------------------------

void GameServer::Drop(std::uint64_t peer, const std::string& reason)
{
    log_ << "dropped packet from player " << peer << ": " << reason << '\n';
}

std::optional<std::uint32_t> GameServer::CheckedType(std::uint64_t peer, const std::vector<std::uint8_t>& bytes)
{
    if (std::optional<std::string> fault = FindPacketFault(bytes, Sender::Client)) {
        Drop(peer, *fault);
        return std::nullopt;
    }
    const std::uint32_t type = ByteReader(bytes).U32(0);
    std::optional<std::size_t> size = FindMinimumSize(type, Sender::Client);
    if (!size) {
        Drop(peer, "packet of type <" + std::to_string(type) + "> is not a client packet");
        return std::nullopt;
    }
    // Every client packet has a fixed layout: anything longer is as suspect as shorter.
    if (bytes.size() != *size) {
        Drop(peer, "packet of type <" + std::to_string(type) + ">: " + std::to_string(bytes.size()) +
                       " bytes, its layout has " + std::to_string(*size));
        return std::nullopt;
    }
    return type;
}

void GameServer::OnReceive(std::uint64_t peer, const std::vector<std::uint8_t>& bytes)
{
    auto it = players_.find(peer);
    if (it == players_.end()) {
        if (newcomers_.count(peer) > 0)
            OnNewcomerPacket(peer, bytes);
        return; // else a refused connection on its way out
    }
    const std::optional<std::uint32_t> checked = CheckedType(peer, bytes);
    if (!checked)
        return;
    const std::uint32_t type = *checked;
    if (type == PacketType::Hello) {
        OnHello(it->second, bytes);
        return;
    }
    if (type == PacketType::RejoinCommand) {
        // A player already in this session: outside a match there is nothing to rejoin.
        if (phase_ == Phase::Match)
            Drop(peer, "rejoin from a player who plays");
        else
            RefuseRejoin(peer, RejoinOutcome::NoMatch, "no match running");
        return;
    }
    if (type == PacketType::PlayerNameCommand || type == PacketType::ChatCommand || type == PacketType::PingCommand) {
        OnSocialPacket(it->second, type, bytes);
        return;
    }
    if (phase_ == Phase::MatchEnd)
        return; // the match is over: commands still on their way no longer count
    if (phase_ == Phase::Match)
        OnMatchPacket(it->second, type, bytes);
    else
        OnLobbyPacket(it->second, type, bytes);
}

// A client names the features it knows; the answer names those both sides know, and from then
// on the player gets their messages.
void GameServer::OnHello(Player& player, const std::vector<std::uint8_t>& bytes)
{
    HelloPacket hello;
    hello.Deserialize(bytes);
    player.features = hello.features & kKnownFeatures & options_.features;
    if (player.features & Features::Stream)
        player.stream.emplace();
    else
        player.stream.reset();
    log_ << "player " << player.id << " knows features " << player.features << '\n';
    HelloPacket answer;
    answer.features = player.features;
    SendTo(player.id, answer);
    if (player.HasSocial())
        SendNamesTo(player);
}

// ---- Names, chat and pings ------------------------------------------------------------------

void GameServer::OnSocialPacket(Player& player, std::uint32_t type, const std::vector<std::uint8_t>& bytes)
{
    if (!player.HasSocial()) {
        Drop(player.id, "packet of type <" + std::to_string(type) + "> from a player without names and chat");
        return;
    }
    if (type == PacketType::ChatCommand) {
        OnChat(player, bytes); // every phase: the lobby, select, the match and its end
        return;
    }
    if (type == PacketType::PlayerNameCommand && phase_ == Phase::Lobby) {
        OnPlayerName(player, bytes);
        return;
    }
    if (type == PacketType::PingCommand && phase_ == Phase::Match) {
        OnPing(player, bytes);
        return;
    }
    Drop(player.id, "packet of type <" + std::to_string(type) + "> not expected in " + PhaseName(phase_));
}

bool GameServer::IsNameTaken(const std::string& name, std::uint64_t except) const
{
    return std::any_of(players_.begin(), players_.end(),
                       [&](const auto& entry) { return entry.first != except && entry.second.name == name; });
}

// A name the player asks for, cleaned and made unique; nothing left of it keeps the old one.
void GameServer::OnPlayerName(Player& player, const std::vector<std::uint8_t>& bytes)
{
    PlayerNameCmd command;
    command.Deserialize(bytes);
    const std::string wish = CleanName(command.name);
    if (wish.empty()) {
        Drop(player.id, "name with nothing left after cleaning");
        return;
    }
    if (wish == player.name)
        return;
    player.name = UniqueName(wish, [&](const std::string& name) { return IsNameTaken(name, player.id); });
    log_ << "player " << player.id << " is named \"" << EscapeForLog(player.name) << "\"\n";
    SendName(player.slot, player.id, player.name);
}

// A chat line goes to everyone in the lobby; later to the sender's team or to everyone, as it
// asks. The sender gets its own line back, as the others see it.
void GameServer::OnChat(Player& player, const std::vector<std::uint8_t>& bytes)
{
    ChatCmd command;
    command.Deserialize(bytes);
    if (command.scope != ChatScope::Team && command.scope != ChatScope::All) {
        Drop(player.id, "chat with scope " + std::to_string(std::uint32_t(command.scope)));
        return;
    }
    const std::string text = CleanText(command.text, kChatFieldBytes);
    if (text.empty()) {
        Drop(player.id, "chat line with nothing left after cleaning");
        return;
    }
    if (!TakeTurn(player.chatAtMs, kChatLinesPerWindow)) {
        log_ << "chat from player " << player.id << " refused: too many lines\n";
        ChatPacket notice;
        notice.slot = ChatPacket::kServerSlot;
        notice.scope = std::uint32_t(ChatScope::Server);
        notice.text = "You are sending messages too fast.";
        SendTo(player.id, notice);
        return;
    }

    const bool team = phase_ != Phase::Lobby && command.scope == ChatScope::Team;
    const int senderTeam = TeamOfSlot(player.slot);
    log_ << "chat from player " << player.id;
    if (team)
        log_ << " (team " << senderTeam << "): \"";
    else
        log_ << " (all): \"";
    log_ << EscapeForLog(text) << "\"\n";
    ChatPacket line;
    line.slot = player.slot;
    line.scope = std::uint32_t(team ? ChatScope::Team : ChatScope::All);
    line.text = text;
    SendToSocial(line, [&](const Player& other) { return !team || TeamOfSlot(other.slot) == senderTeam; });
}

// Whether one more chat line or ping fits the sliding window of kSocialWindowMs that `recent`
// holds (the times of those taken); if it does, it is counted.
bool GameServer::TakeTurn(std::deque<std::int64_t>& recent, std::size_t limit) const
{
    while (!recent.empty() && recent.front() <= nowMs_ - kSocialWindowMs)
        recent.pop_front();
    if (recent.size() >= limit)
        return false;
    recent.push_back(nowMs_);
    return true;
}

// A ping marks a point of the map for the sender's team.
void GameServer::OnPing(Player& player, const std::vector<std::uint8_t>& bytes)
{
    PingCmd command;
    command.Deserialize(bytes);
    if (!IsOnMap(command.x, command.z)) {
        Drop(player.id, "ping off the map");
        return;
    }
    if (!TakeTurn(player.pingAtMs, kPingsPerWindow)) {
        Drop(player.id, "more than " + std::to_string(kPingsPerWindow) + " pings in " +
                            std::to_string(kSocialWindowMs) + " ms");
        return;
    }
    log_ << "ping from player " << player.id << " at " << command.x << " " << command.z << '\n';
    PingPacket ping;
    ping.slot = player.slot;
    ping.x = command.x;
    ping.z = command.z;
    const int team = TeamOfSlot(player.slot);
    SendToSocial(ping, [&](const Player& other) { return TeamOfSlot(other.slot) == team; });
}

void GameServer::SendToSocial(const BasePacket& packet, const std::function<bool(const Player&)>& to)
{
    std::vector<std::uint8_t> bytes;
    packet.Serialize(bytes);
    for (const auto& [id, player] : players_)
        if (player.HasSocial() && (!to || to(player)))
            transport_.Send(id, bytes);
}

void GameServer::SendName(int slot, std::uint64_t playerId, const std::string& name,
                          const std::function<bool(const Player&)>& to)
{
    PlayerNamePacket packet;
    packet.slot = slot;
    packet.playerId = playerId;
    packet.name = name;
    SendToSocial(packet, to);
}

void GameServer::SendNamesTo(const Player& player)
{
    const auto onlyThem = [&](const Player& other) { return other.id == player.id; };
    if (!simulation_) {
        for (const auto& [id, other] : players_)
            SendName(other.slot, id, other.name, onlyThem);
        return;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Unit* champion = simulation_->FindUnit(simulation_->ChampionOfSlot(slot));
        if (!champion)
            continue;
        std::uint64_t playerId = 0;
        for (const auto& [id, other] : players_)
            playerId = other.slot == slot ? id : playerId;
        SendName(slot, champion->bot ? 0 : playerId, simulation_->SlotName(slot), onlyThem);
    }
}

void GameServer::OnLobbyPacket(Player& player, std::uint32_t type, const std::vector<std::uint8_t>& bytes)
{
    if (type == PacketType::PickChampion && phase_ == Phase::CharacterSelect) {
        OnPickChampion(player, bytes);
        return;
    }
    if (type == PacketType::LobbyReady) {
        if (phase_ == Phase::CharacterSelect) {
            OnLockIn(player);
        } else {
            player.ready = !player.ready;
            log_ << "player " << player.id << (player.ready ? " ready" : " not ready") << '\n';
            AnnounceSlot(player);
        }
        lobbyChanged_ = true;
        return;
    }
    if (type == PacketType::LobbySlot && phase_ == Phase::Lobby) {
        LobbySlotPacket request;
        request.Deserialize(bytes);
        if (request.slot < 0 || request.slot >= kSlotCount) {
            Drop(player.id, "slot request for slot " + std::to_string(request.slot) + " out of range");
            return;
        }
        if (request.slot == player.slot)
            return;
        for (const auto& [id, other] : players_) {
            if (other.slot == request.slot) {
                log_ << "slot request refused: slot " << request.slot << " is taken\n";
                return;
            }
        }
        player.slot = request.slot;
        AnnounceSlot(player);
        SendName(player.slot, player.id, player.name); // the name follows to the new slot
        log_ << "player " << player.id << " took slot " << player.slot << '\n';
        return;
    }
    Drop(player.id, "packet of type <" + std::to_string(type) + "> not expected in " + PhaseName(phase_));
}

// Each match packet is read here, once, into the simulation's order; the simulation checks it
// in the next step.
void GameServer::OnMatchPacket(Player& player, std::uint32_t type, const std::vector<std::uint8_t>& bytes)
{
    if (type == PacketType::StreamAck) {
        // Thirty a second from each stream client: no log line unless refused.
        if (!player.stream) {
            Drop(player.id, "stream acknowledgement from a player without the stream");
            return;
        }
        StreamAckCmd ack;
        ack.Deserialize(bytes);
        player.stream->Acknowledge(ack.sequence);
        return;
    }
    Order order;
    switch (type) {
    case PacketType::MoveCommand: {
        MoveCommandPacket move;
        move.Deserialize(bytes);
        log_ << "command from player " << player.id << ": move " << move.x << " " << move.z << '\n';
        order = MoveOrder{move.x, move.z};
        break;
    }
    case PacketType::StopCommand:
        log_ << "command from player " << player.id << ": stop\n";
        order = StopOrder{};
        break;
    case PacketType::AttackCommand: {
        AttackCommandPacket attack;
        attack.Deserialize(bytes);
        log_ << "command from player " << player.id << ": attack " << attack.id << '\n';
        order = AttackOrder{attack.id};
        break;
    }
    case PacketType::CastCommand: {
        CastCommandPacket cast;
        cast.Deserialize(bytes);
        log_ << "command from player " << player.id << ": cast " << cast.slot << " at " << cast.x << " " << cast.y
             << " " << cast.z << '\n';
        order = CastOrder{cast.slot, cast.x, cast.z};
        break;
    }
    case PacketType::CastTargetCommand: {
        CastTargetCommandPacket cast;
        cast.Deserialize(bytes);
        log_ << "command from player " << player.id << ": cast " << cast.slot << " on unit " << cast.targetId << '\n';
        order = CastTargetOrder{cast.slot, cast.targetId};
        break;
    }
    case PacketType::BuyItem:
    case PacketType::SellItem: {
        if (!(player.features & Features::Roster)) {
            Drop(player.id, "shop packet of type <" + std::to_string(type) + "> from a player without the roster");
            return;
        }
        Int32Packet value(type);
        value.Deserialize(bytes);
        const bool buy = type == PacketType::BuyItem;
        log_ << "command from player " << player.id << (buy ? ": buy item " : ": sell slot ") << value.value << '\n';
        if (buy)
            order = BuyOrder{value.value};
        else
            order = SellOrder{value.value};
        break;
    }
    default:
        Drop(player.id, "packet of type <" + std::to_string(type) + "> not expected in match");
        return;
    }
    // A flood of commands is cut off at a rate no player's hands reach.
    std::size_t queued = std::count_if(orders_.begin(), orders_.end(),
                                       [&](const QueuedOrder& other) { return other.slot == player.slot; });
    if (queued >= kMaxCommandsPerStep) {
        Drop(player.id, "more than " + std::to_string(kMaxCommandsPerStep) + " commands in one step");
        return;
    }
    orders_.push_back({player.slot, order});
}

// ---- Lobby and character select -------------------------------------------------------------

void GameServer::SendTo(std::uint64_t peer, const BasePacket& packet)
{
    std::vector<std::uint8_t> bytes;
    packet.Serialize(bytes);
    transport_.Send(peer, bytes);
}

void GameServer::Broadcast(std::span<const std::uint8_t> bytes)
{
    for (const auto& [id, player] : players_)
        transport_.Send(id, bytes);
}

void GameServer::BroadcastPacket(const BasePacket& packet)
{
    std::vector<std::uint8_t> bytes;
    packet.Serialize(bytes);
    Broadcast(bytes);
}

void GameServer::AnnounceSlot(const Player& player)
{
    LobbySlotPacket slot;
    slot.slot = player.slot;
    slot.playerId = player.id;
    slot.ready = player.ready;
    BroadcastPacket(slot);
}

void GameServer::CheckLobbyDone(std::int64_t nowMs)
{
    const bool changed = lobbyChanged_;
    lobbyChanged_ = false;
    if (players_.empty())
        return;
    if (phase_ == Phase::Lobby && changed) {
        bool allReady = std::all_of(players_.begin(), players_.end(), [](const auto& e) { return e.second.ready; });
        if (!allReady)
            return;
        if (options_.skipSelect) {
            ResetPicks();
            StartMatch(nowMs);
            return;
        }
        StartSelect(nowMs);
        return;
    }
    if (phase_ == Phase::CharacterSelect) {
        // Once a second the players hear the time left, so their countdowns end with select.
        if (nowMs >= nextRemainingMs_ && nowMs < selectEndMs_) {
            CRemainingTimePacket remaining;
            remaining.remainingTime = static_cast<std::int32_t>(selectEndMs_ - nowMs);
            BroadcastPacket(remaining);
            nextRemainingMs_ = nowMs + 1000;
        }
        BotPicks(nowMs);
        bool allIn = std::all_of(players_.begin(), players_.end(), [](const auto& e) { return e.second.lockedIn; });
        if (allIn || nowMs >= selectEndMs_)
            StartMatch(nowMs);
    }
}

// Every player learns the select time; each player who said Hello with Roster then gets the
// pick of every slot of its team, its own slot first (that is how its client knows which one
// is its own), the empty slots too. The bots' choices follow over the first seconds.
void GameServer::StartSelect(std::int64_t nowMs)
{
    CRemainingTimePacket remaining;
    remaining.remainingTime = options_.selectMs;
    BroadcastPacket(remaining);
    phase_ = Phase::CharacterSelect;
    selectEndMs_ = nowMs + options_.selectMs;
    nextRemainingMs_ = nowMs + 1000;
    log_ << "character select started: " << options_.selectMs << " ms\n";
    for (const auto& [id, player] : players_)
        SendName(player.slot, id, player.name);
    ResetPicks();
    for (const auto& [id, player] : players_) {
        if (!player.HasRoster())
            continue;
        SendPickStateTo(id, player.slot);
        for (int slot = TeamOfSlot(player.slot); slot < kSlotCount; slot += 2) {
            if (slot != player.slot)
                SendPickStateTo(id, slot);
        }
    }
    const std::array<bool, kSlotCount> played = PlayedSlots();
    const std::array<bool, kSlotCount> humans = HumanSlots();
    int bots = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        bots += played[std::size_t(slot)] && !humans[std::size_t(slot)] ? 1 : 0;
    const std::int64_t interval = std::min<std::int64_t>(kBotPickIntervalMs, options_.selectMs / (4 * (bots + 1)));
    // The bots of a team with players wait for the second half, so that the players choose
    // first (or until those players have all locked in).
    std::array<int, 2> order{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!played[std::size_t(slot)] || humans[std::size_t(slot)])
            continue;
        const std::int64_t wait = TeamHasPlayers(slot) ? options_.selectMs / 2 : 0;
        botPickAtMs_[std::size_t(slot)] = nowMs + wait + interval * ++order[std::size_t(TeamOfSlot(slot))];
    }
}

bool GameServer::TeamHasPlayers(int slot) const
{
    return std::any_of(players_.begin(), players_.end(),
                       [&](const auto& entry) { return TeamOfSlot(entry.second.slot) == TeamOfSlot(slot); });
}

bool GameServer::TeamLockedIn(int slot) const
{
    return std::all_of(players_.begin(), players_.end(), [&](const auto& entry) {
        return TeamOfSlot(entry.second.slot) != TeamOfSlot(slot) || entry.second.lockedIn;
    });
}

// ---- Rejoining ------------------------------------------------------------------------------

void GameServer::OnNewcomerPacket(std::uint64_t peer, const std::vector<std::uint8_t>& bytes)
{
    const std::optional<std::uint32_t> type = CheckedType(peer, bytes);
    if (!type)
        return;
    if (*type == PacketType::RejoinCommand) {
        OnRejoin(peer, bytes);
        return;
    }
    if (*type != PacketType::Hello) {
        Drop(peer, "packet of type <" + std::to_string(*type) + "> before a rejoin");
        return;
    }
    HelloPacket hello;
    hello.Deserialize(bytes);
    Newcomer& newcomer = newcomers_[peer];
    newcomer.features = hello.features & kKnownFeatures & options_.features;
    HelloPacket answer;
    answer.features = newcomer.features;
    SendTo(peer, answer);
}

void GameServer::OnRejoin(std::uint64_t peer, const std::vector<std::uint8_t>& bytes)
{
    const Newcomer newcomer = newcomers_[peer];
    if ((newcomer.features & Features::Rejoin) == 0) {
        RefuseRejoin(peer, RejoinOutcome::Refused, "no Hello naming rejoin");
        return;
    }
    RejoinCmd command;
    command.Deserialize(bytes);
    const std::optional<int> slot = FindSlotOfSecret(command.secret);
    if (!slot) {
        RefuseRejoin(peer, RejoinOutcome::Refused, "no kept slot has that secret");
        return;
    }
    // The slot's old connection may still count as connected: a client that crashed or lost its
    // network is noticed only after seconds of silence. The secret is the player's: its new
    // connection takes the slot over, and the old one is let go.
    const auto holder = std::find_if(players_.begin(), players_.end(),
                                     [&](const auto& entry) { return entry.second.slot == *slot; });
    if (holder != players_.end()) {
        const std::uint64_t old = holder->first;
        players_.erase(holder);
        transport_.Disconnect(old);
        log_ << "player " << old << " replaced: its slot is rejoined from a new connection\n";
    }
    newcomers_.erase(peer);
    Player& player = players_[peer];
    player.id = peer;
    player.slot = *slot;
    player.ready = true;
    player.lockedIn = true;
    player.features = newcomer.features;
    if (player.features & Features::Stream)
        player.stream.emplace(); // its first snapshot tells of every unit in full
    player.name = simulation_->SlotName(*slot);
    nobodySinceMs_.reset();
    simulation_->SetBot(*slot, false);
    log_ << "player " << peer << " rejoined slot " << *slot << '\n';
    SendJoin(player);
    // Everybody else learns who plays the slot again.
    SendName(*slot, peer, player.name, [&](const Player& other) { return other.id != peer; });
}

void GameServer::RefuseRejoin(std::uint64_t peer, RejoinOutcome outcome, const std::string& reason)
{
    log_ << "rejoin refused: " << reason << '\n';
    RejoinResultPacket result;
    result.result = std::uint32_t(outcome);
    SendTo(peer, result);
    newcomers_.erase(peer);
    transport_.Disconnect(peer); // what is queued still reaches it
}

std::optional<int> GameServer::FindSlotOfSecret(const RejoinKey& secret) const
{
    std::optional<int> found;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::optional<RejoinKey>& key = rejoinKeys_[std::size_t(slot)];
        if (!key)
            continue;
        // Every byte is compared, whatever the first ones say: the time tells nothing.
        std::uint8_t difference = 0;
        for (std::size_t i = 0; i < secret.size(); ++i)
            difference |= std::uint8_t(secret[i] ^ (*key)[i]);
        if (difference == 0)
            found = slot;
    }
    return found;
}

void GameServer::SendJoin(const Player& player)
{
    const std::uint64_t peer = player.id;
    RejoinResultPacket result;
    result.result = std::uint32_t(RejoinOutcome::Accepted);
    SendTo(peer, result);
    UnitIdPacket own;
    own.id = simulation_->ChampionOfSlot(player.slot);
    SendTo(peer, own);
    const Unit* champion = simulation_->FindUnit(own.id);
    if (champion)
        log_ << "player " << peer << " controls unit " << own.id << ", the " << NameOf(champion->champion) << '\n';

    // The team's view as a frame of its own; the steps to come go on from it. A stream client
    // has the units' places, clips and health from its snapshots: it gets the spawns only.
    const MessageWriter::JoinMessages join = simulation_->JoinMessages(TeamOfSlot(player.slot));
    if (player.stream) {
        FrameStepPacket frame;
        frame.step = simulation_->StepCount();
        SendTo(peer, frame);
    } else {
        SendTo(peer, HeaderOnlyPacket(PacketType::FrameMarker));
    }
    for (const Simulation::Message& message : join.units) {
        const std::uint32_t type = ByteReader(message).U32(0);
        const bool unitState = type == PacketType::UnitMove || type == PacketType::UnitIdle ||
                               type == PacketType::UnitAttack || type == PacketType::UnitStats;
        if (!(player.stream && unitState))
            transport_.Send(peer, message);
    }
    // The abilities still cooling down: a cast before they are ready would be refused.
    if (champion && champion->alive) {
        for (int slot = 0; slot < kAbilitySlots; ++slot) {
            const int steps = champion->cooldown[std::size_t(slot)];
            if (steps <= 0)
                continue;
            CooldownPacket cooldown;
            cooldown.unitId = champion->id;
            cooldown.slot = slot;
            cooldown.remainingMs = steps * 1000 / kStepsPerSecond;
            cooldown.fullMs = std::max(cooldown.remainingMs, AbilityOf(*champion, slot).cooldownMsAt(champion->level));
            SendTo(peer, cooldown);
        }
    }
    if (player.HasRoster()) {
        for (const Simulation::Message& message : join.roster)
            transport_.Send(peer, message);
        if (champion) {
            if (!champion->alive) {
                // A dead champion is no part of the view, but its player shops.
                InventoryPacket inventory;
                inventory.unitId = static_cast<std::uint32_t>(champion->id);
                inventory.items = champion->items;
                SendTo(peer, inventory);
            }
            GoldPacket gold;
            gold.gold = static_cast<std::uint32_t>(std::max(0, champion->gold));
            gold.x = champion->position.x;
            gold.z = champion->position.z;
            SendTo(peer, gold);
        }
    }
    if (player.HasSocial()) {
        SendNamesTo(player);
        const Scoreboard& scores = simulation_->Scores();
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const std::uint64_t unit = simulation_->ChampionOfSlot(slot);
            if (unit == 0)
                continue;
            SendTo(peer, MessageWriter::SlotScoreMessage(slot, unit, scores));
        }
        for (int team = 0; team < 2; ++team)
            SendTo(peer, MessageWriter::TeamScoreMessage(team, scores));
    }
    if (const std::optional<RejoinKey>& key = rejoinKeys_[std::size_t(player.slot)]) {
        RejoinSecretPacket secret;
        secret.secret = *key;
        SendTo(peer, secret);
    }
}

void GameServer::SendRejoinSecrets()
{
    std::random_device entropy; // the operating system's: a secret is nothing the seed may tell
    for (const auto& [id, player] : players_) {
        if (!player.HasRejoin())
            continue;
        RejoinSecretPacket packet;
        for (std::uint8_t& byte : packet.secret)
            byte = static_cast<std::uint8_t>(entropy());
        rejoinKeys_[std::size_t(player.slot)] = packet.secret;
        SendTo(id, packet);
    }
}

void GameServer::CheckRejoinTimes(std::int64_t nowMs)
{
    for (auto it = newcomers_.begin(); it != newcomers_.end();) {
        if (nowMs < it->second.deadlineMs) {
            ++it;
            continue;
        }
        log_ << "connection refused: " << PhaseName(phase_) << " running\n";
        transport_.Disconnect(it->first);
        it = newcomers_.erase(it);
    }
    if (nobodySinceMs_ && nowMs - *nobodySinceMs_ >= options_.emptyMatchKeptMs) {
        log_ << "nobody came back in " << options_.emptyMatchKeptMs / 1000 << " s: back to the lobby\n";
        ReturnToLobby();
    }
}

void GameServer::StartMatch(std::int64_t nowMs)
{
    FillPicks();
    BroadcastPacket(LobbyGameStartPck());
    SimulationSetup setup;
    setup.seed = options_.seed;
    setup.botCount = options_.bots;
    setup.buildingHealthPercent = options_.buildingHealthPercent;
    setup.humanSlots = HumanSlots();
    setup.wholeView = false; // each team gets its own view
    for (int slot = 0; slot < kSlotCount; ++slot)
        setup.champions[std::size_t(slot)] = picks_[std::size_t(slot)].champion.value_or(kDefaultChampion);
    for (const auto& [id, player] : players_)
        setup.names[std::size_t(player.slot)] = player.name;
    simulation_ = std::make_unique<Simulation>(setup, pathfinder_, log_);
    phase_ = Phase::Match;
    matchStartMs_ = nowMs;
    stepsRun_ = 0;

    int bots = 0;
    for (const auto& [id, unit] : simulation_->Units())
        bots += unit.kind == UnitKind::Champion && unit.bot ? 1 : 0;
    log_ << "match started: seed " << options_.seed << ", " << players_.size() << " players, " << bots << " bots\n";
    // Each player learns its champion before the first frame.
    for (const auto& [id, player] : players_) {
        UnitIdPacket own;
        own.id = simulation_->ChampionOfSlot(player.slot);
        SendTo(id, own);
        log_ << "player " << id << " controls unit " << own.id << ", the "
             << NameOf(setup.champions[std::size_t(player.slot)]) << '\n';
    }
    // The names of every slot that plays, the bots' included, before the first frame.
    for (const auto& [id, player] : players_)
        if (player.HasSocial())
            SendNamesTo(player);
    SendRejoinSecrets();
}

// ---- Picks ----------------------------------------------------------------------------------
// A champion is taken at most once per team: a choice reserves it as a lock does. A team has
// five slots and the roster four champions, so one champion may be taken twice once every one
// is taken in that team. Bots choose so that the team's players who have not chosen yet keep
// a champion of their own: the repeat of a team of five then falls to a bot. A bot gives way:
// a player who picks a champion a bot teammate chose gets it, and the bot chooses again.

void GameServer::OnPickChampion(Player& player, const std::vector<std::uint8_t>& bytes)
{
    PickChampionCmd pick;
    pick.Deserialize(bytes);
    const std::optional<ChampionId> champion = FindChampion(pick.value);
    if (!champion) {
        Drop(player.id, "pick of champion " + std::to_string(pick.value) + ", which the roster does not have");
        return;
    }
    SlotPick& own = picks_[std::size_t(player.slot)];
    if (!player.HasRoster()) {
        log_ << "pick refused: player " << player.id << " never said Hello with the roster and plays the "
             << NameOf(kDefaultChampion) << '\n';
        return;
    }
    if (own.locked) {
        log_ << "pick refused: player " << player.id << " is locked in to " << NameOf(*own.champion) << '\n';
        return;
    }
    const std::array<bool, kSlotCount> humans = HumanSlots();
    std::optional<int> botHolding; // a bot teammate that chose it gives way to the player
    for (int other = TeamOfSlot(player.slot); other < kSlotCount; other += 2) {
        if (other != player.slot && !humans[std::size_t(other)] && picks_[std::size_t(other)].champion == champion)
            botHolding = other;
    }
    if (!botHolding && IsTakenInTeam(player.slot, *champion) && !IsRosterFullInTeam(player.slot)) {
        log_ << "pick refused: player " << player.id << " asked for " << NameOf(*champion)
             << ", which a teammate has\n";
        return;
    }
    own.champion = champion;
    log_ << "player " << player.id << " picked " << NameOf(*champion) << " in slot " << player.slot << '\n';
    SendPickState(player.slot);
    if (botHolding) {
        SlotPick& bot = picks_[std::size_t(*botHolding)];
        bot.champion.reset();
        bot.champion = DrawChampion(*botHolding);
        log_ << "bot of slot " << *botHolding << " gave way and picked " << NameOf(*bot.champion) << '\n';
        SendPickState(*botHolding);
    }
}

void GameServer::OnLockIn(Player& player)
{
    if (player.lockedIn)
        return;
    SlotPick& own = picks_[std::size_t(player.slot)];
    if (!own.champion) {
        log_ << "lock in refused: player " << player.id << " has not chosen a champion\n";
        return;
    }
    player.lockedIn = true;
    own.locked = true;
    log_ << "player " << player.id << " locked in " << NameOf(*own.champion) << '\n';
    SendPickState(player.slot);
}

void GameServer::ResetPicks()
{
    picks_.fill({});
    botPickAtMs_.fill(std::nullopt);
    for (auto& [id, player] : players_) {
        player.lockedIn = false;
        if (player.HasRoster())
            continue;
        picks_[std::size_t(player.slot)] = {kDefaultChampion, true};
        log_ << "player " << id << " plays the " << NameOf(kDefaultChampion) << ": its client knows no roster\n";
    }
}

std::array<bool, kSlotCount> GameServer::HumanSlots() const
{
    std::array<bool, kSlotCount> humans{};
    for (const auto& [id, player] : players_)
        humans[std::size_t(player.slot)] = true;
    return humans;
}

std::array<bool, kSlotCount> GameServer::PlayedSlots() const
{
    std::array<bool, kSlotCount> played = HumanSlots();
    int bots = options_.bots;
    for (bool& slot : played) {
        if (!slot && bots > 0) {
            --bots;
            slot = true;
        }
    }
    return played;
}

bool GameServer::IsTakenInTeam(int slot, ChampionId champion) const
{
    for (int other = TeamOfSlot(slot); other < kSlotCount; other += 2) {
        if (other != slot && picks_[std::size_t(other)].champion == champion)
            return true;
    }
    return false;
}

bool GameServer::IsRosterFullInTeam(int slot) const
{
    return std::all_of(kChampions.begin(), kChampions.end(),
                       [&](const ChampionRow& row) { return IsTakenInTeam(slot, row.id); });
}

ChampionId GameServer::DrawChampion(int slot)
{
    std::vector<ChampionId> free, taken;
    for (const ChampionRow& row : kChampions)
        (IsTakenInTeam(slot, row.id) ? taken : free).push_back(row.id);
    const std::array<bool, kSlotCount> humans = HumanSlots();
    std::size_t waiting = 0; // the team's other players still to choose
    for (int other = TeamOfSlot(slot); other < kSlotCount; other += 2)
        waiting += other != slot && humans[std::size_t(other)] && !picks_[std::size_t(other)].champion ? 1 : 0;
    const std::vector<ChampionId>& from = free.size() > waiting || taken.empty() ? free : taken;
    return from[dice_() % from.size()];
}

void GameServer::BotPicks(std::int64_t nowMs)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        std::optional<std::int64_t>& at = botPickAtMs_[std::size_t(slot)];
        if (!at || (nowMs < *at && !(TeamHasPlayers(slot) && TeamLockedIn(slot))))
            continue;
        at.reset();
        if (picks_[std::size_t(slot)].champion)
            continue;
        picks_[std::size_t(slot)] = {DrawChampion(slot), true};
        log_ << "bot of slot " << slot << " picked " << NameOf(*picks_[std::size_t(slot)].champion) << '\n';
        SendPickState(slot);
    }
}

void GameServer::FillPicks()
{
    const std::array<bool, kSlotCount> played = PlayedSlots();
    const std::array<bool, kSlotCount> humans = HumanSlots();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!played[std::size_t(slot)])
            picks_[std::size_t(slot)] = {};
    }
    // The players' slots first: a bot takes what is left.
    for (bool human : {true, false}) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            SlotPick& pick = picks_[std::size_t(slot)];
            if (!played[std::size_t(slot)] || humans[std::size_t(slot)] != human || pick.locked)
                continue;
            if (pick.champion) {
                log_ << "slot " << slot << " plays its choice, " << NameOf(*pick.champion) << '\n';
            } else {
                pick.champion = DrawChampion(slot);
                log_ << "slot " << slot << " gets " << NameOf(*pick.champion) << " at random\n";
            }
            pick.locked = true;
            if (phase_ == Phase::CharacterSelect)
                SendPickState(slot);
        }
    }
}

void GameServer::SendPickState(int slot)
{
    for (const auto& [id, player] : players_) {
        if (player.HasRoster() && TeamOfSlot(player.slot) == TeamOfSlot(slot))
            SendPickStateTo(id, slot);
    }
}

void GameServer::SendPickStateTo(std::uint64_t peer, int slot)
{
    const SlotPick& pick = picks_[std::size_t(slot)];
    PickStatePacket state;
    state.slot = slot;
    state.champion = pick.champion ? static_cast<std::int32_t>(*pick.champion) : PickStatePacket::kNoChampion;
    state.locked = pick.locked ? 1 : 0;
    SendTo(peer, state);
}

// ---- Match ----------------------------------------------------------------------------------

void GameServer::RunSteps(std::int64_t nowMs)
{
    const std::int64_t elapsed = std::max<std::int64_t>(0, nowMs - matchStartMs_);
    const std::uint64_t due = std::uint64_t(elapsed) * kStepsPerSecond / 1000 + 1; // step 1 at once
    if (due > stepsRun_ + kMaxCatchUpSteps) {
        log_ << "server fell behind by " << (due - stepsRun_) << " steps; skipping them\n";
        stepsRun_ = due - 1;
    }
    while (stepsRun_ < due) {
        for (const QueuedOrder& queued : orders_)
            simulation_->Command(queued.slot, queued.order);
        orders_.clear();
        simulation_->Step();
        SendStep();
        ++stepsRun_;
        if (simulation_->Winner()) {
            // The step's messages carried the match end; no more steps. A last, empty frame
            // closes that step's frame: clients play a frame in full once the next one has come.
            FrameStepPacket closing;
            closing.step = simulation_->StepCount() + 1;
            for (const auto& [id, player] : players_) {
                if (player.stream)
                    SendTo(id, closing);
                else
                    SendTo(id, HeaderOnlyPacket(PacketType::FrameMarker));
            }
            phase_ = Phase::MatchEnd;
            lingerEndMs_ = nowMs + options_.matchEndLingerMs;
            log_ << "match over after " << stepsRun_ << " steps: players leave in " << options_.matchEndLingerMs
                 << " ms\n";
            return;
        }
    }
}

// Every player gets its team's messages of the step: all of its own team and of the enemy only
// what the team sees (an enemy leaving sight is hidden: UnitHidden for players that know Fog, a
// Despawn for the others). Players that know the roster then get the roster's and their own
// (gold), those that know Social the scores and kill feed, in the same frame. The others get
// only the original messages. A player that knows the stream gets the same less the unit
// states, in a frame only when there is something to send, and its snapshots (StreamFeed).
void GameServer::SendStep()
{
    for (auto& [id, player] : players_) {
        if (player.stream) {
            const std::uint64_t peer = id; // a lambda cannot name a structured binding before C++20's fix
            player.stream->Step(
                *simulation_, player.slot, player.features, [&](StreamFeed::Bytes bytes) { transport_.Send(peer, bytes); },
                [&](StreamFeed::Bytes bytes) { transport_.SendUnreliable(peer, bytes); });
            continue;
        }
        const MessageWriter::TeamMessages& team = simulation_->TeamMessages(TeamOfSlot(player.slot));
        const bool fog = (player.features & Features::Fog) != 0;
        for (const auto* list : {&team.main, fog ? &team.hiddenFog : &team.hiddenPlain, &team.tail})
            for (const Simulation::Message& message : *list)
                transport_.Send(id, message);
        if (player.HasRoster()) {
            for (const Simulation::Message& message : team.roster)
                transport_.Send(id, message);
            for (const Simulation::SlotMessage& own : simulation_->SlotMessages())
                if (own.slot == player.slot)
                    transport_.Send(id, own.message);
        }
        if (player.HasSocial())
            for (const Simulation::Message& message : simulation_->SocialMessages())
                transport_.Send(id, message);
    }
}

// After the linger time every player is disconnected (what is queued still reaches them).
void GameServer::LetPlayersGo(std::int64_t nowMs)
{
    if (nowMs < lingerEndMs_)
        return;
    for (const auto& [id, player] : players_)
        transport_.Disconnect(id);
    log_ << "match over: " << players_.size() << " players let go, back to the lobby\n";
    players_.clear();
    ReturnToLobby();
}

// The lobby opens again, for a new match.
void GameServer::ReturnToLobby()
{
    phase_ = Phase::Lobby;
    simulation_.reset();
    orders_.clear();
    rejoinKeys_.fill(std::nullopt);
    nobodySinceMs_.reset();
    for (const auto& [peer, newcomer] : newcomers_)
        transport_.Disconnect(peer);
    newcomers_.clear();
}

} // namespace Dravo::Server
