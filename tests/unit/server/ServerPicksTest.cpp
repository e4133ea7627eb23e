// Character select on the server through a scripted transport: who hears which pick, the
// checks on picks and locks, the bots' choices, the draw at the end of select, and the clients
// that never said Hello (the knight, and none of the roster's messages).
#include "GameServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "support/PacketBytes.h"
#include "support/ServerWorlds.h"

namespace Dravo::Server {
namespace {

using namespace Dravo::Networking;
using Testing::BytesOf;
using Testing::Read;
using Testing::TypeOf;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;

// Events handed to the server on its next Service; what it sends is kept per peer.
class ScriptedTransport : public ServerTransport {
public:
    std::vector<TransportEvent> pending;
    std::map<std::uint64_t, std::vector<Bytes>> sent;

    void Service(std::vector<TransportEvent>& events, int) override
    {
        for (TransportEvent& e : pending)
            events.push_back(std::move(e));
        pending.clear();
    }
    void Send(std::uint64_t peer, std::span<const std::uint8_t> bytes) override
    {
        sent[peer].emplace_back(bytes.begin(), bytes.end());
    }
    void SendUnreliable(std::uint64_t, std::span<const std::uint8_t>) override {} // no match here
    void Disconnect(std::uint64_t) override {}
    void Flush() override {}
};

constexpr std::int32_t kKnight = 0, kArcher = 1, kMage = 2, kBrute = 3;

class ServerPicks : public ::testing::Test {
protected:
    void Start(ServerOptions options)
    {
        now = 0;
        server = std::make_unique<GameServer>(options, transport, Testing::OpenMap(), log);
    }
    void Poll(std::int64_t nowMs)
    {
        now = nowMs;
        server->Poll(nowMs);
    }
    void Send(std::uint64_t peer, const BasePacket& packet)
    {
        transport.pending.push_back({TransportEvent::Kind::Receive, peer, BytesOf(packet)});
    }
    // A player joins (taking the first free slot), says Hello with the roster unless `old`,
    // and moves to `slot`.
    void Join(std::uint64_t peer, int slot, bool old = false)
    {
        transport.pending.push_back({TransportEvent::Kind::Connect, peer, {}});
        if (!old) {
            HelloPacket hello;
            hello.features = kKnownFeatures;
            Send(peer, hello);
        }
        LobbySlotPacket move;
        move.slot = slot;
        Send(peer, move);
        Poll(now);
    }
    // Everybody ready: character select starts (or the match, with select skipped).
    void AllReady(const std::vector<std::uint64_t>& peers)
    {
        for (std::uint64_t peer : peers)
            Send(peer, LobbyReadyCmd());
        Poll(now);
    }
    void Pick(std::uint64_t peer, std::int32_t champion)
    {
        PickChampionCmd pick;
        pick.value = champion;
        Send(peer, pick);
        Poll(now);
    }
    void Lock(std::uint64_t peer)
    {
        Send(peer, LobbyReadyCmd());
        Poll(now);
    }
    std::vector<PickStatePacket> PicksSentTo(std::uint64_t peer) const
    {
        std::vector<PickStatePacket> picks;
        auto it = transport.sent.find(peer);
        if (it == transport.sent.end())
            return picks;
        for (const Bytes& b : it->second)
            if (TypeOf(b) == PacketType::PickState)
                picks.push_back(Read<PickStatePacket>(b));
        return picks;
    }
    std::size_t LogCount(const std::string& text) const
    {
        const std::string all = log.str();
        std::size_t count = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }

    std::ostringstream log;
    ScriptedTransport transport;
    std::unique_ptr<GameServer> server;
    std::int64_t now = 0;
};

TEST_F(ServerPicks, EachPlayerSeesItsTeamAndPicksAreCheckedAndShownToThatTeamOnly)
{
    ServerOptions options;
    options.bots = 0;
    Start(options);
    Join(1, 0);
    Join(2, 2);
    Join(3, 1);
    Join(4, 4);
    Send(1, PickChampionCmd());
    Poll(0);
    EXPECT_THAT(log.str(), HasSubstr("not expected in lobby")); // no picks before select
    AllReady({1, 2, 3, 4});
    ASSERT_EQ(server->CurrentPhase(), GameServer::Phase::CharacterSelect);

    // Every slot of the own team, the own one first, nothing chosen yet.
    for (auto [peer, own] : std::vector<std::pair<std::uint64_t, int>>{{1, 0}, {2, 2}, {3, 1}}) {
        std::vector<PickStatePacket> opening = PicksSentTo(peer);
        ASSERT_EQ(opening.size(), 5u) << peer;
        EXPECT_EQ(opening[0].slot, own);
        std::set<int> slots;
        for (const PickStatePacket& p : opening) {
            slots.insert(p.slot);
            EXPECT_EQ(p.slot % 2, own % 2);
            EXPECT_EQ(p.champion, PickStatePacket::kNoChampion);
            EXPECT_EQ(p.locked, 0);
        }
        EXPECT_EQ(slots.size(), 5u);
    }

    // A choice goes to the team (the chooser too), never to the other team.
    Pick(1, kMage);
    for (std::uint64_t peer : {1, 2, 4}) {
        ASSERT_EQ(PicksSentTo(peer).size(), 6u);
        EXPECT_EQ(PicksSentTo(peer).back().slot, 0);
        EXPECT_EQ(PicksSentTo(peer).back().champion, kMage);
        EXPECT_EQ(PicksSentTo(peer).back().locked, 0);
    }
    EXPECT_EQ(PicksSentTo(3).size(), 5u);
    EXPECT_EQ(LogCount("picked Mage in slot 0"), 1u);

    // Refusals change nothing and are said once each.
    struct Refused {
        std::uint64_t peer;
        std::int32_t champion;
        const char* line;
    };
    const std::vector<Refused> refused = {
        {2, kMage, "pick refused: player 2 asked for Mage, which a teammate has"},
        {2, 4, "pick of champion 4, which the roster does not have"},
        {2, -1, "pick of champion -1, which the roster does not have"},
    };
    for (const Refused& r : refused) {
        Pick(r.peer, r.champion);
        EXPECT_EQ(LogCount(r.line), 1u) << r.line;
    }
    EXPECT_EQ(PicksSentTo(2).size(), 6u);
    EXPECT_EQ(server->ChampionOfSlot(2), std::nullopt);

    // The other team may take the same champion; a changed choice frees the first one.
    Pick(3, kMage);
    EXPECT_EQ(server->ChampionOfSlot(1), ChampionId::Mage);
    Pick(1, kArcher);
    Pick(2, kMage);
    EXPECT_EQ(server->ChampionOfSlot(0), ChampionId::Archer);
    EXPECT_EQ(server->ChampionOfSlot(2), ChampionId::Mage);

    // Lock In needs a choice; once locked, the choice stays.
    Lock(4);
    EXPECT_EQ(LogCount("lock in refused: player 4 has not chosen a champion"), 1u);
    Lock(1);
    EXPECT_EQ(LogCount("player 1 locked in Archer"), 1u);
    EXPECT_EQ(PicksSentTo(2).back().slot, 0);
    EXPECT_EQ(PicksSentTo(2).back().locked, 1);
    Pick(1, kBrute);
    EXPECT_EQ(LogCount("pick refused: player 1 is locked in to Archer"), 1u);
    EXPECT_EQ(server->ChampionOfSlot(0), ChampionId::Archer);
    EXPECT_EQ(server->CurrentPhase(), GameServer::Phase::CharacterSelect);
}

// A team has five slots and the roster four champions: once every champion is taken in the
// team, its fifth player may repeat one.
TEST_F(ServerPicks, TheFifthOfATeamRepeatsOnlyOnceEveryChampionIsTaken)
{
    ServerOptions options;
    options.bots = 0;
    Start(options);
    for (std::uint64_t peer = 1; peer <= 5; ++peer)
        Join(peer, int(2 * (peer - 1)));
    AllReady({1, 2, 3, 4, 5});
    Pick(1, kKnight);
    Pick(2, kArcher);
    Pick(3, kMage);
    Pick(5, kKnight);
    EXPECT_EQ(server->ChampionOfSlot(8), std::nullopt);
    Pick(4, kBrute);
    Pick(5, kKnight);
    EXPECT_EQ(server->ChampionOfSlot(8), ChampionId::Knight);
    EXPECT_EQ(LogCount("which a teammate has"), 1u);
}

TEST_F(ServerPicks, AtTheEndOfSelectChoicesCountAndTheOthersGetAFreeChampionAtRandom)
{
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        log.str("");
        transport.sent.clear();
        ServerOptions options;
        options.bots = 0;
        options.seed = seed;
        options.selectMs = 5000;
        Start(options);
        Join(1, 0);
        Join(2, 2);
        Join(3, 4);
        AllReady({1, 2, 3});
        Pick(1, kBrute); // chosen, never locked
        Pick(2, kMage);
        Lock(2);
        Poll(4999);
        ASSERT_EQ(server->CurrentPhase(), GameServer::Phase::CharacterSelect);
        Poll(5000);
        ASSERT_EQ(server->CurrentPhase(), GameServer::Phase::Match);
        EXPECT_THAT(log.str(), HasSubstr("slot 0 plays its choice, Brute"));
        EXPECT_THAT(log.str(), HasSubstr("slot 4 gets "));
        EXPECT_THAT(log.str(), Not(HasSubstr("slot 2 gets")));
        EXPECT_EQ(server->ChampionOfSlot(0), ChampionId::Brute);
        EXPECT_EQ(server->ChampionOfSlot(2), ChampionId::Mage);
        const std::optional<ChampionId> drawn = server->ChampionOfSlot(4);
        ASSERT_TRUE(drawn);
        EXPECT_NE(*drawn, ChampionId::Brute);
        EXPECT_NE(*drawn, ChampionId::Mage);
        // The team saw the final picks, locked, before the match began.
        const std::vector<PickStatePacket> seen = PicksSentTo(1);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.back().slot, 4);
        EXPECT_EQ(seen.back().champion, static_cast<std::int32_t>(*drawn));
        EXPECT_EQ(seen.back().locked, 1);
        const std::vector<Bytes>& toOne = transport.sent[1];
        auto start = std::find_if(toOne.begin(), toOne.end(),
                                  [](const Bytes& b) { return TypeOf(b) == PacketType::LobbyGameStart; });
        ASSERT_NE(start, toOne.end());
        EXPECT_TRUE(std::none_of(start, toOne.end(), [](const Bytes& b) { return TypeOf(b) == PacketType::PickState; }));
        EXPECT_THAT(log.str(), HasSubstr("player 1 controls unit "));
    }
}

TEST_F(ServerPicks, BotsChooseOneAfterAnotherAndLeaveEachPlayerAChampionOfItsOwn)
{
    ServerOptions options;
    options.bots = 9;
    options.selectMs = 10000;
    Start(options);
    Join(1, 0);
    AllReady({1});
    ASSERT_EQ(server->CurrentPhase(), GameServer::Phase::CharacterSelect);
    std::set<std::int64_t> pickTimes;
    for (std::int64_t t = 0; t <= 5000; t += 50) {
        const std::size_t before = LogCount("bot of slot");
        Poll(t);
        if (LogCount("bot of slot") != before)
            pickTimes.insert(t);
    }
    // The other team's five bots first; the player's teammates wait for the second half.
    EXPECT_EQ(LogCount("bot of slot"), 5u);
    EXPECT_EQ(PicksSentTo(1).size(), 5u); // the team's slots at the start, nothing since
    for (std::int64_t t = 5050; t <= 9000; t += 50) {
        const std::size_t before = LogCount("bot of slot");
        Poll(t);
        if (LogCount("bot of slot") != before)
            pickTimes.insert(t);
    }
    EXPECT_EQ(LogCount("bot of slot"), 9u);
    EXPECT_GE(pickTimes.size(), 8u); // staggered, not all at once
    EXPECT_GT(*pickTimes.begin(), 0);

    // The player's team: the four bots show three champions and leave the fourth free.
    std::set<std::int32_t> teamChampions;
    for (const PickStatePacket& p : PicksSentTo(1)) {
        EXPECT_EQ(p.slot % 2, 0);
        if (p.champion != PickStatePacket::kNoChampion) {
            EXPECT_EQ(p.locked, 1);
            teamChampions.insert(p.champion);
        }
    }
    EXPECT_EQ(teamChampions.size(), 3u);
    std::int32_t free = 0;
    while (teamChampions.count(free))
        ++free;
    // A champion a bot chose is the player's for the asking: that bot chooses again, and the
    // team still shows every champion.
    const std::int32_t botsChoice = *teamChampions.begin();
    Pick(1, botsChoice);
    EXPECT_EQ(server->ChampionOfSlot(0), FindChampion(botsChoice));
    EXPECT_EQ(LogCount("gave way and picked"), 1u);
    std::set<ChampionId> team;
    for (int slot = 0; slot < kSlotCount; slot += 2) {
        ASSERT_TRUE(server->ChampionOfSlot(slot));
        team.insert(*server->ChampionOfSlot(slot));
    }
    EXPECT_EQ(team.size(), std::size_t(kChampionCount));
    Pick(1, free);
    EXPECT_EQ(server->ChampionOfSlot(0), FindChampion(free));
    // The other team of five bots: the whole roster, one champion twice.
    std::set<ChampionId> other;
    for (int slot = 1; slot < kSlotCount; slot += 2) {
        ASSERT_TRUE(server->ChampionOfSlot(slot));
        other.insert(*server->ChampionOfSlot(slot));
    }
    EXPECT_EQ(other.size(), std::size_t(kChampionCount));
}

TEST_F(ServerPicks, AClientThatNeverSaidHelloPlaysTheKnightAndHearsNothingNew)
{
    ServerOptions options;
    options.bots = 2;
    options.selectMs = 3000;
    Start(options);
    Join(1, 0, /*old=*/true);
    Join(2, 2);
    Join(3, 1);
    HelloPacket strange; // bits this server does not know are not answered
    strange.features = 0xFFFFFFFFu;
    Send(3, strange);
    Poll(0);
    AllReady({1, 2, 3});
    ASSERT_EQ(server->CurrentPhase(), GameServer::Phase::CharacterSelect);

    // Its teammates see its slot as the knight, locked; the knight is taken in that team only.
    const std::vector<PickStatePacket> opening = PicksSentTo(2);
    auto oldSlot = std::find_if(opening.begin(), opening.end(), [](const PickStatePacket& p) { return p.slot == 0; });
    ASSERT_NE(oldSlot, opening.end());
    EXPECT_EQ(oldSlot->champion, kKnight);
    EXPECT_EQ(oldSlot->locked, 1);
    Pick(2, kKnight);
    EXPECT_THAT(log.str(), HasSubstr("pick refused: player 2 asked for Knight, which a teammate has"));
    Pick(3, kKnight);
    EXPECT_EQ(server->ChampionOfSlot(1), ChampionId::Knight);
    Pick(1, kMage); // what an old client cannot send is refused all the same
    EXPECT_THAT(log.str(), HasSubstr("pick refused: player 1 never said Hello with the roster and plays the Knight"));
    Lock(1);
    EXPECT_THAT(log.str(), HasSubstr("player 1 locked in Knight"));

    for (std::int64_t t = 0; t <= 3500; t += 100)
        Poll(t);
    ASSERT_EQ(server->CurrentPhase(), GameServer::Phase::Match);
    EXPECT_EQ(server->ChampionOfSlot(0), ChampionId::Knight);
    EXPECT_THAT(log.str(), HasSubstr("player 1 controls unit "));

    // The old client got the original messages only; the others the Hello answer too.
    for (const Bytes& b : transport.sent[1])
        EXPECT_LT(TypeOf(b), PacketType::Hello) << "type " << TypeOf(b);
    for (std::uint64_t peer : {2, 3}) {
        const std::vector<Bytes>& got = transport.sent[peer];
        auto hello = std::find_if(got.begin(), got.end(), [](const Bytes& b) { return TypeOf(b) == PacketType::Hello; });
        ASSERT_NE(hello, got.end());
        EXPECT_EQ(Read<HelloPacket>(*hello).features, kKnownFeatures);
    }
}

// A server started with fewer features answers with those only, as a server from before the rest.
TEST_F(ServerPicks, AServerOfferingFewerFeaturesAnswersWithThoseOnly)
{
    ServerOptions options;
    options.features = Features::Roster | Features::Social;
    Start(options);
    Join(1, 0);
    const std::vector<Bytes>& got = transport.sent[1];
    auto hello = std::find_if(got.begin(), got.end(), [](const Bytes& b) { return TypeOf(b) == PacketType::Hello; });
    ASSERT_NE(hello, got.end());
    EXPECT_EQ(Read<HelloPacket>(*hello).features, Features::Roster | Features::Social);
}

TEST_F(ServerPicks, WithSelectSkippedEveryoneButOldClientsGetsAChampionAtRandom)
{
    std::set<ChampionId> drawn;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        log.str("");
        ServerOptions options;
        options.skipSelect = true;
        options.bots = 0;
        options.seed = seed;
        Start(options);
        Join(1, 0);
        Join(2, 2, /*old=*/true);
        AllReady({1, 2});
        ASSERT_EQ(server->CurrentPhase(), GameServer::Phase::Match);
        EXPECT_EQ(server->ChampionOfSlot(2), ChampionId::Knight);
        ASSERT_TRUE(server->ChampionOfSlot(0));
        EXPECT_NE(*server->ChampionOfSlot(0), ChampionId::Knight); // the teammate has it
        drawn.insert(*server->ChampionOfSlot(0));
        EXPECT_TRUE(PicksSentTo(1).empty()); // no select screen to show them on
    }
    EXPECT_GE(drawn.size(), 2u);
}

} // namespace
} // namespace Dravo::Server
