// The roster's messages through the session layer, over a transport that only records: a player
// that said Hello with the roster gets what each champion is, its level, items and own gold in
// the frame where they change; a player that never said Hello gets exactly the original stream.
#include "GameServer.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "net/Packets.h"
#include "net/Protocol.h"
#include "support/PacketBytes.h"
#include "support/RecordingTransport.h"
#include "support/ServerWorlds.h"

namespace Dravo::Server {
namespace {

using namespace Dravo::Networking;
using Testing::RecordingTransport;
using Testing::Read;
using Testing::TypeOf;
using Bytes = std::vector<std::uint8_t>;

// A message of the features a Hello names: the roster's packet types and effects (a level up,
// ...), and the scores and kill feed.
bool IsRosterMessage(const Bytes& bytes)
{
    const std::uint32_t type = TypeOf(bytes);
    if (type == PacketType::PlayParticle) {
        const std::optional<EffectKind> effect = FindEffectKind(Read<PlayParticlePacket>(bytes).path);
        return effect && *effect > EffectKind::Death;
    }
    return type >= PacketType::Hello && type <= PacketType::Ping;
}

template <class P> std::vector<P> OfType(const std::vector<Bytes>& stream)
{
    std::vector<P> found;
    for (const Bytes& b : stream)
        if (TypeOf(b) == P::kType)
            found.push_back(Read<P>(b));
    return found;
}

TEST(ServerRoster, OnlyAPlayerWithTheRosterGetsItsMessagesInTheFrameOfTheirChange)
{
    std::ostringstream log;
    RecordingTransport transport;
    ServerOptions options;
    options.skipSelect = true;
    options.seed = 3;
    GameServer server(options, transport, Testing::OpenMap(), log);
    // Slots alternate teams: the roster and the plain player share team 0 (slots 0 and 2), so
    // that they are told of the same units.
    constexpr std::uint64_t rosterPeer = 1, plainPeer = 2, otherTeamPeer = 3;
    transport.Connect(rosterPeer);
    transport.Connect(otherTeamPeer);
    transport.Connect(plainPeer);
    server.Poll(0);
    HelloPacket hello;
    hello.features = kKnownFeatures & ~Features::Fog & ~Features::Stream; // hiding an enemy is Fog's own message
    transport.Receive(rosterPeer, hello);
    transport.Receive(rosterPeer, HeaderOnlyPacket(PacketType::LobbyReady));
    transport.Receive(plainPeer, HeaderOnlyPacket(PacketType::LobbyReady));
    transport.Receive(otherTeamPeer, HeaderOnlyPacket(PacketType::LobbyReady));
    server.Poll(0);
    ASSERT_EQ(server.CurrentPhase(), GameServer::Phase::Match);
    // A level up of its own champion: an enemy champion falls beside it.
    Simulation& match = *server.Match();
    Unit& mine = *match.FindUnit(match.ChampionOfSlot(0));
    Unit& enemy = *match.FindUnit(match.ChampionOfSlot(1));
    mine.experience = ExperienceToNext(1) - 1; // its share, with the bots beside it, is enough
    enemy.position = mine.position;
    enemy.health = 0;
    BuyItemCmd buy;
    buy.value = 0; // a Long Sword: both stand at their base with the starting gold
    transport.Receive(rosterPeer, buy);
    transport.Receive(plainPeer, buy);
    for (std::int64_t ms = 16; ms <= 2500; ms += 16)
        server.Poll(ms);

    const std::vector<Bytes>& roster = transport.sent[rosterPeer];
    const std::vector<Bytes>& plain = transport.sent[plainPeer];
    // From the first frame on, the plain stream is the roster stream without the roster's
    // messages.
    const auto frames = [](const std::vector<Bytes>& stream, bool dropRoster) {
        std::vector<Bytes> kept;
        for (const Bytes& b : stream)
            if ((!kept.empty() || TypeOf(b) == PacketType::FrameMarker) && !(dropRoster && IsRosterMessage(b)))
                kept.push_back(b);
        return kept;
    };
    ASSERT_GT(frames(plain, false).size(), 100u);
    std::size_t levelUps = 0;
    for (const Bytes& b : roster)
        levelUps += TypeOf(b) == PacketType::PlayParticle &&
                    Read<PlayParticlePacket>(b).path == Effect(EffectKind::LevelUp).particleFile;
    EXPECT_EQ(levelUps, 1u);
    EXPECT_TRUE(frames(roster, true) == frames(plain, false));
    for (const Bytes& b : plain)
        EXPECT_FALSE(IsRosterMessage(b)) << "type " << TypeOf(b);
    for (const Bytes& b : roster) // the client would drop what fails its checks
        EXPECT_EQ(FindPacketFault(b, Sender::Server), std::nullopt) << "type " << TypeOf(b);
    EXPECT_NE(log.str().find("dropped packet from player 2: shop packet"), std::string::npos);

    // Each UnitChampion follows its unit's spawn in the same frame; every champion has one.
    const Simulation& sim = *server.Match();
    std::map<std::uint32_t, std::size_t> spawnedAt;
    std::size_t frameAt = 0, champions = 0;
    for (std::size_t k = 0; k < roster.size(); ++k) {
        const std::uint32_t type = TypeOf(roster[k]);
        if (type == PacketType::FrameMarker)
            frameAt = k;
        else if (type == PacketType::Spawn)
            spawnedAt[std::uint32_t(Read<SpawnPacket>(roster[k]).unitId)] = k;
        else if (type == PacketType::UnitChampion) {
            const auto look = Read<UnitChampionPacket>(roster[k]);
            ASSERT_TRUE(spawnedAt.count(look.unitId));
            EXPECT_GT(spawnedAt[look.unitId], frameAt);
            const Unit* unit = sim.FindUnit(look.unitId); // a missile may be gone by now
            champions += unit && unit->kind == UnitKind::Champion && unit->team == 0;
        }
    }
    // Its team's champions; the enemy ones stay out of sight at their base.
    EXPECT_EQ(champions, std::size_t(kSlotCount / 2));
    EXPECT_GE(OfType<UnitLevelPacket>(roster).size(), std::size_t(kSlotCount / 2) + 1); // and the level up

    // Its own champion's inventory shows the sword; its gold, and nobody else's, came along.
    const Unit& own = *sim.FindUnit(sim.ChampionOfSlot(0));
    std::vector<InventoryPacket> inventories;
    for (const InventoryPacket& inventory : OfType<InventoryPacket>(roster))
        if (inventory.unitId == std::uint32_t(own.id))
            inventories.push_back(inventory);
    ASSERT_EQ(inventories.size(), 2u); // at its spawn, after the purchase
    EXPECT_EQ(inventories[0].items, EmptyInventory());
    EXPECT_EQ(inventories[1].items[0], 0);
    const auto gold = OfType<GoldPacket>(roster);
    ASSERT_GE(gold.size(), 3u); // the start, the purchase, two seconds of income
    EXPECT_EQ(gold.front().gold, std::uint32_t(kStartingGold));
    EXPECT_EQ(gold.back().gold, std::uint32_t(own.gold));
    for (const GoldPacket& g : gold)
        EXPECT_EQ(g.change, 0); // no kill or sale yet: nothing to show as "+N"
}

} // namespace
} // namespace Dravo::Server
