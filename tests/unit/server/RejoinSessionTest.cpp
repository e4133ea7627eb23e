// Leaving a running match and coming back, through the session layer over a transport that
// records: the secret, the champion kept for its player, the refusals, the empty match's wait.
#include "GameServer.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A server whose match has started with the players `peers` (slots in order), each of whom said
// Hello with `features`.
struct RejoinSession {
    std::ostringstream log;
    RecordingTransport transport;
    std::unique_ptr<GameServer> server;
    std::int64_t nowMs = 0;

    RejoinSession(std::vector<std::uint64_t> peers, std::vector<std::uint32_t> features)
    {
        ServerOptions options;
        options.skipSelect = true;
        server = std::make_unique<GameServer>(options, transport, Testing::OpenMap(), log);
        for (std::uint64_t peer : peers)
            transport.Connect(peer);
        server->Poll(0);
        for (std::size_t i = 0; i < peers.size(); ++i) {
            HelloPacket hello;
            hello.features = features[i];
            transport.Receive(peers[i], hello);
            transport.Receive(peers[i], HeaderOnlyPacket(PacketType::LobbyReady));
        }
        server->Poll(0);
    }
    void Run(std::int64_t untilMs)
    {
        for (; nowMs < untilMs; nowMs += 16)
            server->Poll(nowMs);
    }
    // A newcomer that says Hello with every feature and asks for the slot of `secret`.
    void Rejoin(std::uint64_t peer, const RejoinKey& secret)
    {
        transport.Connect(peer);
        server->Poll(nowMs);
        HelloPacket hello;
        hello.features = kKnownFeatures;
        transport.Receive(peer, hello);
        RejoinCmd command;
        command.secret = secret;
        transport.Receive(peer, command);
        server->Poll(nowMs);
    }
    std::optional<std::uint32_t> Outcome(std::uint64_t peer) const
    {
        const auto results = transport.SentOfType<RejoinResultPacket>(peer);
        return results.empty() ? std::nullopt : std::optional(results.back().result);
    }
    RejoinKey SecretOf(std::uint64_t peer) const { return transport.SentOfType<RejoinSecretPacket>(peer).at(0).secret; }
};

TEST(ServerRejoin, AKeptSlotComesBackWithItsChampionAndOnlyRejoinPlayersGetASecret)
{
    RejoinSession session({1, 2}, {kKnownFeatures, kKnownFeatures & ~Features::Rejoin});
    ASSERT_EQ(session.server->CurrentPhase(), GameServer::Phase::Match);
    EXPECT_EQ(session.transport.SentOfType<RejoinSecretPacket>(1).size(), 1u);
    EXPECT_TRUE(session.transport.SentOfType<RejoinSecretPacket>(2).empty());
    const RejoinKey secret = session.SecretOf(1);
    EXPECT_NE(secret, RejoinKey{});

    Simulation& match = *session.server->Match();
    const std::uint64_t champion = match.ChampionOfSlot(0);
    match.FindUnit(champion)->items[0] = 3;
    match.FindUnit(champion)->cooldown[1] = 600; // 10 s, long enough to outlast the wait below
    session.Run(500);
    session.transport.Leave(1);
    session.Run(1500);
    EXPECT_TRUE(match.FindUnit(champion)->bot);

    session.Rejoin(7, secret);
    EXPECT_EQ(session.Outcome(7), std::uint32_t(RejoinOutcome::Accepted));
    EXPECT_NE(session.log.str().find("player 7 rejoined slot 0\n"), std::string::npos);
    EXPECT_FALSE(match.FindUnit(champion)->bot);
    EXPECT_EQ(session.transport.SentOfType<UnitIdPacket>(7).at(0).id, champion);
    const auto spawns = session.transport.SentOfType<SpawnPacket>(7);
    EXPECT_TRUE(std::any_of(spawns.begin(), spawns.end(), [&](const SpawnPacket& s) { return s.unitId == champion; }));
    const auto inventories = session.transport.SentOfType<InventoryPacket>(7);
    EXPECT_TRUE(std::any_of(inventories.begin(), inventories.end(),
                            [&](const InventoryPacket& p) { return p.unitId == champion && p.items[0] == 3; }));
    EXPECT_EQ(session.transport.SentOfType<GoldPacket>(7).size(), 1u);
    const auto cooldowns = session.transport.SentOfType<CooldownPacket>(7);
    ASSERT_EQ(cooldowns.size(), 1u);
    EXPECT_EQ(cooldowns[0].slot, 1);
    EXPECT_GT(cooldowns[0].remainingMs, 0);
    EXPECT_LT(cooldowns[0].remainingMs, 10000);
    EXPECT_EQ(session.SecretOf(7), secret);
    // Its Hello named the stream: places, clips and health come in snapshots only.
    EXPECT_TRUE(session.transport.SentOfType<UnitIdlePacket>(7).empty());
    EXPECT_TRUE(session.transport.SentOfType<UnitStatsPacket>(7).empty());

    // Its orders count for the slot again, and the next steps reach it.
    MoveCommandPacket move;
    move.x = 1000;
    move.z = -1000;
    session.transport.Receive(7, move);
    const std::size_t before = session.transport.sent[7].size();
    session.Run(2000);
    EXPECT_GT(session.transport.sent[7].size(), before);
    EXPECT_NE(session.log.str().find("command from player 7: move"), std::string::npos);
}

TEST(ServerRejoin, AWrongSecretIsRefused)
{
    RejoinSession session({1, 2}, {kKnownFeatures, kKnownFeatures});
    RejoinKey wrong = session.SecretOf(1);
    wrong[15] ^= 1;
    session.transport.Leave(1);
    session.Run(100);
    session.Rejoin(8, wrong);
    EXPECT_EQ(session.Outcome(8), std::uint32_t(RejoinOutcome::Refused));
    EXPECT_NE(session.log.str().find("rejoin refused: no kept slot has that secret"), std::string::npos);
    EXPECT_TRUE(session.transport.SentOfType<UnitIdPacket>(8).empty());
    EXPECT_TRUE(session.server->Match()->FindUnit(session.server->Match()->ChampionOfSlot(0))->bot);
}

// A crashed client's connection counts as connected until seconds of silence have passed; the
// player who comes back with the secret before that takes the slot over from it.
TEST(ServerRejoin, TheRightSecretTakesTheSlotOverFromAConnectionNotYetNoticedGone)
{
    RejoinSession session({1, 2}, {kKnownFeatures, kKnownFeatures});
    session.Run(100);
    session.Rejoin(9, session.SecretOf(2));
    EXPECT_EQ(session.Outcome(9), std::uint32_t(RejoinOutcome::Accepted));
    EXPECT_EQ(session.transport.disconnected, std::vector<std::uint64_t>{2});
    EXPECT_NE(session.log.str().find("player 2 replaced: its slot is rejoined from a new connection"), std::string::npos);
    EXPECT_EQ(session.transport.SentOfType<UnitIdPacket>(9).at(0).id, session.server->Match()->ChampionOfSlot(1));
    EXPECT_EQ(session.server->PlayerCount(), 2u);
    // The old connection's end, when it comes, changes nothing.
    session.transport.Leave(2);
    session.Run(200);
    EXPECT_EQ(session.server->PlayerCount(), 2u);
    EXPECT_FALSE(session.server->Match()->FindUnit(session.server->Match()->ChampionOfSlot(1))->bot);
}

TEST(ServerRejoin, AMatchNobodyIsConnectedToWaitsThreeMinutesThenTheLobbyOpens)
{
    RejoinSession session({1}, {kKnownFeatures});
    session.Run(200);
    session.transport.Leave(1);
    session.server->Poll(session.nowMs);
    const std::int64_t leftMs = session.nowMs;
    for (std::int64_t ms = leftMs; ms < leftMs + kEmptyMatchKeptMs; ms += 1000)
        session.server->Poll(ms);
    ASSERT_EQ(session.server->CurrentPhase(), GameServer::Phase::Match);
    session.server->Poll(leftMs + kEmptyMatchKeptMs);
    EXPECT_EQ(session.server->CurrentPhase(), GameServer::Phase::Lobby);
    EXPECT_NE(session.log.str().find("nobody came back in 180 s: back to the lobby"), std::string::npos);
}

} // namespace
} // namespace Dravo::Server
