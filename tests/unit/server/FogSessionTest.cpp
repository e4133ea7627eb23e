// Fog of war through the session layer: what two players of team 0 get over two minutes of ten
// bots, read as their clients read it. Every enemy place they are told lies in their team's
// sight; the player whose Hello named Fog gets UnitHidden where the other gets Despawn.
#include "GameServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "net/Packets.h"
#include "net/Protocol.h"
#include "support/PacketBytes.h"
#include "support/RecordingTransport.h"
#include "support/ServerWorlds.h"

namespace Dravo::Server {
namespace {

using namespace Dravo::Networking;
using Testing::Read;
using Testing::TypeOf;
using Bytes = std::vector<std::uint8_t>;

// The messages only a client that said Hello gets: types 25 and up, the roster's effects.
bool IsHelloOnly(const Bytes& bytes)
{
    const std::uint32_t type = TypeOf(bytes);
    if (type == PacketType::PlayParticle) {
        const std::optional<EffectKind> effect = FindEffectKind(Read<PlayParticlePacket>(bytes).path);
        return effect && *effect > EffectKind::Death;
    }
    return type >= PacketType::Hello;
}

TEST(ServerFogSession, EveryEnemyPlaceATeamIsToldLiesInItsSight)
{
    std::ostringstream log;
    Testing::RecordingTransport transport;
    ServerOptions options;
    options.skipSelect = true;
    options.seed = 11;
    GameServer server(options, transport, Testing::OpenMap(), log);
    // Slots alternate teams: peers 1 and 2 play slots 0 and 2 (team 0), peer 3 slot 1.
    constexpr std::uint64_t fogPeer = 1, plainPeer = 2, enemyPeer = 3;
    for (std::uint64_t peer : {fogPeer, enemyPeer, plainPeer})
        transport.Connect(peer);
    server.Poll(0);
    HelloPacket hello;
    hello.features = kKnownFeatures & ~Features::Stream; // the unit states as messages
    transport.Receive(fogPeer, hello);
    for (std::uint64_t peer : {fogPeer, enemyPeer, plainPeer})
        transport.Receive(peer, HeaderOnlyPacket(PacketType::LobbyReady));
    server.Poll(0);
    ASSERT_EQ(server.CurrentPhase(), GameServer::Phase::Match);
    for (std::int64_t ms = 16; ms <= 2 * 60 * 1000 && server.CurrentPhase() == GameServer::Phase::Match; ms += 16)
        server.Poll(ms);

    // The Fog client's view, frame by frame.
    struct Known {
        int team;
        UnitKind kind;
        float x, z;
    };
    std::map<std::uint32_t, Known> units;
    std::vector<std::pair<std::uint32_t, std::array<float, 2>>> toldInFrame; // enemy places
    std::set<std::uint32_t> hidden;
    std::size_t enemyPlaces = 0, hiddenCount = 0, faults = 0;
    // Sight goes cell to cell: the circle's edge is rounded out by half a cell, and both units
    // stand anywhere in their cells (half a diagonal each). Two cells cover it.
    const float slack = 2.0f * SightGrid::kCellSize;
    const auto checkFrame = [&] {
        for (const auto& [id, at] : toldInFrame) {
            bool inSight = false;
            for (const auto& [ownId, own] : units)
                inSight |= own.team == 0 &&
                           std::hypot(own.x - at[0], own.z - at[1]) <= VisionRadius(own.kind) + slack;
            if (!inSight && faults++ < 5)
                ADD_FAILURE() << "unit " << id << " told at " << at[0] << " " << at[1] << " out of sight";
        }
        toldInFrame.clear();
    };
    // The plain client's stream as the Fog client's becomes without what Hello brings: a hidden
    // unit is a despawned one, which leaves without a second word.
    std::vector<Bytes> asPlain;
    const auto told = [&](std::uint32_t id, float x, float z) {
        auto it = units.find(id);
        if (it == units.end())
            return;
        it->second.x = x;
        it->second.z = z;
        if (it->second.team != 0 && it->second.kind != UnitKind::Tower) {
            toldInFrame.push_back({id, {x, z}});
            ++enemyPlaces;
        }
    };
    for (const Bytes& b : transport.sent[fogPeer]) {
        const std::uint32_t type = TypeOf(b);
        bool keep = !IsHelloOnly(b);
        if (type == PacketType::FrameMarker) {
            checkFrame();
        } else if (type == PacketType::Spawn) {
            const auto spawn = Read<SpawnPacket>(b);
            units[std::uint32_t(spawn.unitId)] = {spawn.team, UnitKind(spawn.kind), spawn.x, spawn.z};
            hidden.erase(std::uint32_t(spawn.unitId));
            told(std::uint32_t(spawn.unitId), spawn.x, spawn.z);
        } else if (type == PacketType::UnitMove || type == PacketType::UnitIdle) {
            const UnitStatePacket state =
                type == PacketType::UnitMove ? UnitStatePacket(Read<UnitMovePacket>(b)) : Read<UnitIdlePacket>(b);
            told(state.unitId, state.x, state.z);
        } else if (type == PacketType::Despawn) {
            const std::uint32_t id = std::uint32_t(Read<DespawnPacket>(b).id);
            units.erase(id);
            keep = hidden.erase(id) == 0;
        } else if (type == PacketType::UnitHidden) {
            const std::uint32_t id = std::uint32_t(Read<UnitHiddenPacket>(b).id);
            EXPECT_NE(units.at(id).team, 0);
            units.erase(id);
            hidden.insert(id);
            ++hiddenCount;
            DespawnPacket despawn;
            despawn.id = id;
            asPlain.push_back(Testing::BytesOf(despawn));
            continue;
        }
        if (keep)
            asPlain.push_back(b);
    }
    checkFrame();
    EXPECT_EQ(faults, 0u);
    // The match had enemies coming and going.
    EXPECT_GT(enemyPlaces, 1000u);
    EXPECT_GT(hiddenCount, 20u);

    const std::vector<Bytes>& plain = transport.sent[plainPeer];
    const auto firstFrame = [](const std::vector<Bytes>& stream) {
        std::size_t k = 0;
        while (k < stream.size() && TypeOf(stream[k]) != PacketType::FrameMarker)
            ++k;
        return std::vector<Bytes>(stream.begin() + std::ptrdiff_t(k), stream.end());
    };
    EXPECT_TRUE(firstFrame(asPlain) == firstFrame(plain));
    EXPECT_TRUE(transport.SentOfType<UnitHiddenPacket>(plainPeer).empty());
}

} // namespace
} // namespace Dravo::Server
