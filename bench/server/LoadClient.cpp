// A load client's protocol: the lobby road, the unit list it picks targets from, and the batch
// of orders (legal, out of range, malformed) it answers each frame with.
#include "LoadClient.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

#include "common/ByteWriter.h"
#include "net/Packets.h"
#include "support/PacketBytes.h"

namespace Dravo::Load {

using namespace Dravo::Networking;
using Bytes = std::vector<std::uint8_t>;
using Testing::BytesOf;
using Testing::RawPacket;
using Testing::Read;

namespace {

constexpr float kMapSize = 6000; // x in [0, 6000], z in [-6000, 0]
constexpr std::uint64_t kMissileKind = 3;
// ENet drops (and never acknowledges) a packet above the server's 4096-byte limit, which would
// stall the reliable channel until the connection times out: garbage stays within it.
constexpr std::size_t kMaxGarbageBytes = 4096;

// Rewrites the header's size field of `bytes` (when it has one).
void SetSizeField(Bytes& bytes, std::uint64_t size)
{
    if (bytes.size() >= kHeaderSize)
        ByteWriter(std::span<std::uint8_t>(bytes)).U64(8, size);
}

} // namespace

LoadClient::LoadClient(std::uint16_t port, std::uint32_t seed, Clock::duration window,
                       const BatchShape& shape, std::ostream& log)
    : shape_(shape), window_(window), network_(std::make_unique<ClientNetworkManager>(log, log)),
      random_(seed)
{
    InstallHandlers();
    network_->Initialize(&handlers_);
    network_->Connect("127.0.0.1", port);
}

LoadClient::~LoadClient() = default;

// ---- Received packets -----------------------------------------------------------------------

void LoadClient::InstallHandlers()
{
    // Every server packet is counted; the ones the client acts on do more.
    auto on = [this](std::uint32_t type, std::function<void(const Bytes&)> act) {
        handlers_[type] = [this, act](Bytes bytes) {
            ++tally_.packetsReceived;
            if (act)
                act(bytes);
        };
    };
    for (std::uint32_t type : {PacketType::LobbyPlayerLeft, PacketType::LobbyGameStart, PacketType::UnitStats,
                               PacketType::Cooldown, PacketType::PlayParticle, PacketType::UnitAttack})
        on(type, nullptr);
    // The first slot message says the server has taken the client in: ready once.
    on(PacketType::LobbySlot, [this](const Bytes&) {
        if (!readySent_)
            readySent_ = network_->Send(LobbyReadyCmd());
    });
    on(PacketType::RemainingTime, [this](const Bytes&) { network_->Send(LobbyReadyCmd()); }); // lock in
    on(PacketType::UnitId, [this](const Bytes& bytes) {
        ownUnit_ = Read<UnitIdPacket>(bytes).id;
        matchStart_ = now_;
    });
    on(PacketType::Spawn, [this](const Bytes& bytes) {
        const auto spawn = Read<SpawnPacket>(bytes);
        units_[spawn.unitId] = {spawn.team, spawn.kind, spawn.x, spawn.z};
        if (spawn.unitId == ownUnit_)
            ownTeam_ = spawn.team;
    });
    auto moved = [this](const Bytes& bytes) {
        const auto state = Read<UnitMovePacket>(bytes); // the same layout as an idle message
        auto it = units_.find(state.unitId);
        if (it != units_.end()) {
            it->second.x = state.x;
            it->second.z = state.z;
        }
    };
    on(PacketType::UnitMove, moved);
    on(PacketType::UnitIdle, moved);
    on(PacketType::Despawn, [this](const Bytes& bytes) {
        units_.erase(Read<DespawnPacket>(bytes).id);
    });
    on(PacketType::FrameMarker, [this](const Bytes&) { OnFrame(now_); });
    on(PacketType::MatchEnd, [this](const Bytes&) { tally_.matchEnded = true; });
}

void LoadClient::OnFrame(Clock::time_point now)
{
    ++tally_.framesReceived;
    if (!matchStart_)
        return;
    const auto window = std::size_t((now - *matchStart_) / window_);
    if (tally_.framesPerWindow.size() <= window)
        tally_.framesPerWindow.resize(window + 1, 0);
    ++tally_.framesPerWindow[window];
    if (lastFrame_)
        tally_.maxFrameGapMs =
            std::max(tally_.maxFrameGapMs, std::chrono::duration<double, std::milli>(now - *lastFrame_).count());
    lastFrame_ = now;
    ++owedBatches_;
}

void LoadClient::Update(Clock::time_point now)
{
    now_ = now;
    if (!network_)
        return;
    network_->DrainEvents();
    if (network_->IsConnected()) {
        wasConnected_ = true;
    } else if (wasConnected_) {
        wasConnected_ = false;
        ++tally_.disconnects;
    }
    // One batch per frame received: the server takes `commands` orders per step and player.
    for (; owedBatches_ > 0; --owedBatches_) {
        if (sending_ && network_->IsConnected())
            SendBatch();
    }
}

void LoadClient::Disconnect()
{
    network_.reset(); // tells the server at once
}

// ---- Orders ---------------------------------------------------------------------------------

void LoadClient::SendBatch()
{
    for (int k = 0; k < shape_.commands; ++k) {
        if (k < shape_.badValues)
            SendBadValue();
        else
            SendCommand();
    }
    for (int k = 0; k < shape_.malformed; ++k)
        SendMalformed();
}

float LoadClient::Uniform(float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(random_);
}

// A random unit of the other team that is not a missile; 0 while none is known.
std::uint64_t LoadClient::RandomEnemy()
{
    std::vector<std::uint64_t> enemies;
    for (const auto& [id, unit] : units_)
        if (ownTeam_ >= 0 && unit.team != ownTeam_ && unit.kind != kMissileKind)
            enemies.push_back(id);
    return enemies.empty() ? 0 : enemies[random_() % enemies.size()];
}

// A random unit of the own team, the own champion included; 0 while none is known.
std::uint64_t LoadClient::RandomAlly()
{
    std::vector<std::uint64_t> allies;
    for (const auto& [id, unit] : units_)
        if (unit.team == ownTeam_)
            allies.push_back(id);
    return allies.empty() ? 0 : allies[random_() % allies.size()];
}

// An order a player could give: the match may still refuse it (cooldown, range, a dead
// champion), but every value is in range. Moves go anywhere on the map, so paths are long.
void LoadClient::SendCommand()
{
    ++tally_.commands;
    const std::uint64_t enemy = RandomEnemy();
    const auto own = units_.find(ownUnit_);
    switch (random_() % 12) {
    case 0: case 1: case 2: case 3: default: {
        MoveCommandPacket move;
        move.x = Uniform(0, kMapSize);
        move.z = Uniform(-kMapSize, 0);
        network_->Send(move);
        return;
    }
    case 4: case 5: case 6: {
        AttackCommandPacket attack;
        attack.id = enemy;
        network_->Send(attack);
        return;
    }
    case 7:
        network_->Send(StopCommandPacket());
        return;
    case 8: case 9: { // Q or E near the own champion or on an enemy
        CastCommandPacket cast;
        cast.slot = random_() % 2 == 0 ? 0 : 2;
        auto target = units_.find(enemy);
        if (target != units_.end() && random_() % 2 == 0) {
            cast.x = target->second.x;
            cast.z = target->second.z;
        } else if (own != units_.end()) {
            cast.x = std::clamp(own->second.x + Uniform(-500, 500), 0.0f, kMapSize);
            cast.z = std::clamp(own->second.z + Uniform(-500, 500), -kMapSize, 0.0f);
        }
        network_->Send(cast);
        return;
    }
    case 10: case 11: { // W or R on an enemy
        CastTargetCommandPacket cast;
        cast.slot = random_() % 2 == 0 ? 1 : 3;
        cast.targetId = enemy;
        network_->Send(cast);
        return;
    }
    }
}

// An order with the exact layout but values the server must refuse.
void LoadClient::SendBadValue()
{
    ++tally_.commands;
    ++tally_.badValues;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float offMap[] = {kNaN, kInf, -kInf, -1.0f, kMapSize + 1, 1e30f, -1e30f};
    auto pick = [this](const auto& values) { return values[random_() % std::size(values)]; };
    const std::uint64_t ids[] = {0, ownUnit_, RandomAlly(), ~std::uint64_t(0), std::uint64_t(1) << 40};
    const std::int32_t pointSlots[] = {-1, 1, 3, 4, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max()};
    const std::int32_t unitSlots[] = {-7, 0, 2, 4, 99};
    switch (random_() % 5) {
    default: case 0: { // a point off the map, or no number at all
        MoveCommandPacket move;
        move.x = random_() % 2 ? pick(offMap) : Uniform(0, kMapSize);
        move.z = random_() % 2 ? -pick(offMap) : Uniform(-kMapSize, 0);
        const bool onMap = std::isfinite(move.x) && std::isfinite(move.z) && move.x >= 0 && move.x <= kMapSize &&
                           move.z >= -kMapSize && move.z <= 0;
        if (onMap)
            move.z = kNaN; // at least one coordinate off
        network_->Send(move);
        return;
    }
    case 1: { // nothing, itself, a friend, or a unit that never was
        AttackCommandPacket attack;
        attack.id = pick(ids);
        network_->Send(attack);
        return;
    }
    case 2: { // a slot that is no ground ability
        CastCommandPacket cast;
        cast.slot = pick(pointSlots);
        cast.x = Uniform(0, kMapSize);
        cast.z = Uniform(-kMapSize, 0);
        network_->Send(cast);
        return;
    }
    case 3: { // a ground ability at no number
        CastCommandPacket cast;
        cast.slot = random_() % 2 == 0 ? 0 : 2;
        cast.x = pick(offMap);
        cast.y = kNaN;
        cast.z = pick(offMap);
        network_->Send(cast);
        return;
    }
    case 4: { // a slot that is no unit ability, or a target that is none
        CastTargetCommandPacket cast;
        const bool badSlot = random_() % 2 == 0;
        cast.slot = badSlot ? pick(unitSlots) : (random_() % 2 == 0 ? 1 : 3);
        cast.targetId = badSlot ? RandomEnemy() : pick(ids);
        network_->Send(cast);
        return;
    }
    }
}

// A packet the server's framing checks must drop: wrong size, wrong type, or noise.
void LoadClient::SendMalformed()
{
    ++tally_.malformed;
    const Bytes commands[] = {BytesOf(MoveCommandPacket()), BytesOf(StopCommandPacket()),
                              BytesOf(AttackCommandPacket()), BytesOf(CastCommandPacket()),
                              BytesOf(CastTargetCommandPacket())};
    Bytes bytes = commands[random_() % std::size(commands)];
    switch (random_() % 7) {
    default: case 0: // cut short, the size field saying so (when there is one)
        bytes.resize(random_() % bytes.size());
        SetSizeField(bytes, bytes.size());
        break;
    case 1: // too long, the size field saying so
        bytes.resize(bytes.size() + 1 + random_() % 64, std::uint8_t(random_()));
        SetSizeField(bytes, bytes.size());
        break;
    case 2: // a size field that is not the byte count
        SetSizeField(bytes, random_() % 2 ? bytes.size() + 1 + random_() % 1000 : (std::uint64_t(random_()) << 32));
        break;
    case 3: { // a server packet, exact size
        const Bytes server[] = {BytesOf(SpawnPacket()), BytesOf(UnitIdlePacket()), BytesOf(CooldownPacket()),
                                BytesOf(MatchEndPacket()), BytesOf(HeaderOnlyPacket(PacketType::FrameMarker))};
        bytes = server[random_() % std::size(server)];
        break;
    }
    case 4: { // a type nobody sends
        const std::uint32_t type = random_() % 2 ? 25 + random_() % 1000 : ~std::uint32_t(0) - random_() % 16;
        bytes = BytesOf(HeaderOnlyPacket(type));
        bytes.resize(kHeaderSize + random_() % 48, 0);
        SetSizeField(bytes, bytes.size());
        break;
    }
    case 5: { // a lobby packet in the match
        LobbySlotPacket slot;
        slot.slot = std::int32_t(random_() % 40) - 20;
        bytes = random_() % 2 ? BytesOf(slot) : BytesOf(LobbyReadyCmd());
        break;
    }
    case 6: { // noise, now and then up to ENet's limit
        const std::size_t size = random_() % 16 == 0 ? 512 + random_() % (kMaxGarbageBytes - 511) : random_() % 512;
        bytes.resize(size);
        for (std::uint8_t& b : bytes)
            b = std::uint8_t(random_());
        break;
    }
    }
    network_->Send(RawPacket(std::move(bytes)));
}

} // namespace Dravo::Load
