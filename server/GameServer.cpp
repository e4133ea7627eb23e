// Lobby, character select and match sessions of the reference server.
#include "GameServer.h"

#include <algorithm>
#include <ostream>

#include "common/ByteReader.h"
#include "net/Packets.h"
#include "net/Protocol.h"

namespace Dravo::Server {

using namespace Dravo::Networking;

namespace {

// A server that falls this many steps behind skips them instead of racing to catch up.
constexpr std::uint64_t kMaxCatchUpSteps = 30;
// Commands one player may give for a single step; a client sends a held cast once per frame.
constexpr std::size_t kMaxCommandsPerStep = 16;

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
      discoveryAnswers_(options.name, options.port, kMaxPlayers)
{
}

GameServer::~GameServer() = default;

// ---- Loop -----------------------------------------------------------------------------------

void GameServer::Poll(std::int64_t nowMs, int waitMs)
{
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
    lobbyChanged_ = true;
}

void GameServer::OnDisconnect(std::uint64_t peer)
{
    auto it = players_.find(peer);
    if (it == players_.end())
        return;
    const int slot = it->second.slot;
    players_.erase(it);
    log_ << "player " << peer << " left\n";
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

void GameServer::OnReceive(std::uint64_t peer, const std::vector<std::uint8_t>& bytes)
{
    auto it = players_.find(peer);
    if (it == players_.end())
        return; // a refused connection on its way out
    if (std::optional<std::string> fault = FindPacketFault(bytes, Sender::Client)) {
        Drop(peer, *fault);
        return;
    }
    const std::uint32_t type = ByteReader(bytes).U32(0);
    std::optional<std::size_t> size = FindMinimumSize(type, Sender::Client);
    if (!size) {
        Drop(peer, "packet of type <" + std::to_string(type) + "> is not a client packet");
        return;
    }
    // Every client packet has a fixed layout: anything longer is as suspect as shorter.
    if (bytes.size() != *size) {
        Drop(peer, "packet of type <" + std::to_string(type) + ">: " + std::to_string(bytes.size()) +
                       " bytes, its layout has " + std::to_string(*size));
        return;
    }
    if (type == PacketType::Hello) {
        OnHello(it->second, bytes);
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
    player.features = hello.features & kKnownFeatures;
    log_ << "player " << player.id << " knows features " << player.features << '\n';
    HelloPacket answer;
    answer.features = player.features;
    SendTo(player.id, answer);
}

void GameServer::OnLobbyPacket(Player& player, std::uint32_t type, const std::vector<std::uint8_t>& bytes)
{
    if (type == PacketType::LobbyReady) {
        if (phase_ == Phase::CharacterSelect) {
            if (!player.lockedIn)
                log_ << "player " << player.id << " locked in\n";
            player.lockedIn = true;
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
        log_ << "player " << player.id << " took slot " << player.slot << '\n';
        return;
    }
    Drop(player.id, "packet of type <" + std::to_string(type) + "> not expected in " + PhaseName(phase_));
}

// Each match packet is read here, once, into the simulation's order; the simulation checks it
// in the next step.
void GameServer::OnMatchPacket(Player& player, std::uint32_t type, const std::vector<std::uint8_t>& bytes)
{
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
            StartMatch(nowMs);
            return;
        }
        CRemainingTimePacket remaining;
        remaining.remainingTime = options_.selectMs;
        BroadcastPacket(remaining);
        phase_ = Phase::CharacterSelect;
        selectEndMs_ = nowMs + options_.selectMs;
        log_ << "character select started: " << options_.selectMs << " ms\n";
        return;
    }
    if (phase_ == Phase::CharacterSelect) {
        bool allIn = std::all_of(players_.begin(), players_.end(), [](const auto& e) { return e.second.lockedIn; });
        if (allIn || nowMs >= selectEndMs_)
            StartMatch(nowMs);
    }
}

void GameServer::StartMatch(std::int64_t nowMs)
{
    BroadcastPacket(LobbyGameStartPck());
    SimulationSetup setup;
    setup.seed = options_.seed;
    setup.botCount = options_.bots;
    setup.buildingHealthPercent = options_.buildingHealthPercent;
    for (const auto& [id, player] : players_)
        setup.humanSlots[std::size_t(player.slot)] = true;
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
        log_ << "player " << id << " controls unit " << own.id << '\n';
    }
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
        SendStep(simulation_->Step());
        ++stepsRun_;
        if (simulation_->Winner()) {
            // The step's messages carried the match end; no more steps. A last, empty frame
            // closes that step's frame: clients play a frame in full once the next one has come.
            BroadcastPacket(HeaderOnlyPacket(PacketType::FrameMarker));
            phase_ = Phase::MatchEnd;
            lingerEndMs_ = nowMs + options_.matchEndLingerMs;
            log_ << "match over after " << stepsRun_ << " steps: players leave in " << options_.matchEndLingerMs
                 << " ms\n";
            return;
        }
    }
}

// Every player gets the step's messages; players that know the roster then get the roster's
// and their own (gold), in the same frame. The others get exactly the original messages.
void GameServer::SendStep(const std::vector<Simulation::Message>& messages)
{
    for (const auto& [id, player] : players_) {
        for (const Simulation::Message& message : messages)
            transport_.Send(id, message);
        if (!(player.features & Features::Roster))
            continue;
        for (const Simulation::Message& message : simulation_->RosterMessages())
            transport_.Send(id, message);
        for (const Simulation::SlotMessage& own : simulation_->SlotMessages())
            if (own.slot == player.slot)
                transport_.Send(id, own.message);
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
}

} // namespace Dravo::Server
