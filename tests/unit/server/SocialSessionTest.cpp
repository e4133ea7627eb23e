// Names, chat, pings and the scores' messages through the session layer, over a transport that
// records what each player gets: who hears what, the limits on chat and pings, and a client that
// never said Hello with Social, which gets none of it.
#include "GameServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
using Testing::TypeOf;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;

bool IsSocialType(std::uint32_t type)
{
    return type >= PacketType::PlayerName && type <= PacketType::Ping;
}

class ServerSocial : public ::testing::Test {
protected:
    void Start(ServerOptions options = {})
    {
        options.skipSelect = true;
        server = std::make_unique<GameServer>(options, transport, Testing::OpenMap(), log);
    }
    void Poll(std::int64_t nowMs)
    {
        now = nowMs;
        server->Poll(nowMs);
    }
    // A player joins the first free slot; its Hello names `features` (none: it says no Hello).
    void Join(std::uint64_t peer, std::uint32_t features = kKnownFeatures & ~Features::Stream)
    {
        transport.Connect(peer);
        if (features) {
            HelloPacket hello;
            hello.features = features;
            transport.Receive(peer, hello);
        }
        Poll(now);
    }
    void Name(std::uint64_t peer, const std::string& name)
    {
        PlayerNameCmd command;
        command.name = name;
        transport.Receive(peer, command);
        Poll(now);
    }
    void Chat(std::uint64_t peer, ChatScope scope, const std::string& text, std::int64_t atMs)
    {
        ChatCmd command;
        command.scope = scope;
        command.text = text;
        transport.Receive(peer, command);
        Poll(atMs);
    }
    void Ping(std::uint64_t peer, float x, float z, std::int64_t atMs)
    {
        PingCmd command;
        command.x = x;
        command.z = z;
        transport.Receive(peer, command);
        Poll(atMs);
    }
    void StartMatch(const std::vector<std::uint64_t>& peers)
    {
        for (std::uint64_t peer : peers)
            transport.Receive(peer, HeaderOnlyPacket(PacketType::LobbyReady));
        Poll(now);
        ASSERT_EQ(server->CurrentPhase(), GameServer::Phase::Match);
    }
    // The name each slot has for `peer`, from the names it was sent.
    std::map<int, std::string> NamesOf(std::uint64_t peer) const
    {
        std::map<int, std::string> names;
        for (const PlayerNamePacket& p : transport.SentOfType<PlayerNamePacket>(peer))
            names[p.slot] = p.name;
        return names;
    }
    // The chat lines `peer` got, as "slot scope text".
    std::vector<std::string> LinesOf(std::uint64_t peer) const
    {
        std::vector<std::string> lines;
        for (const ChatPacket& p : transport.SentOfType<ChatPacket>(peer))
            lines.push_back(std::to_string(p.slot) + " " + std::to_string(p.scope) + " " + p.text);
        return lines;
    }
    void ExpectNothingSocial(std::uint64_t peer)
    {
        for (const Bytes& b : transport.sent[peer])
            EXPECT_FALSE(IsSocialType(TypeOf(b))) << "type " << TypeOf(b);
    }

    std::ostringstream log;
    Testing::RecordingTransport transport;
    std::unique_ptr<GameServer> server;
    std::int64_t now = 0;
};

TEST_F(ServerSocial, NamesAreCleanedUniqueAndToldToSocialPlayersInTheLobbyAndTheMatch)
{
    ServerOptions options;
    options.bots = 2;
    Start(options);
    Join(1);
    Join(2);
    Join(3, 0); // an original client: "Player 3", told to the others, hears nothing of it
    Name(1, "  Den \x01 ");
    Name(2, "Den");
    Name(2, "\x02   "); // nothing left: keeps "Den 2"
    EXPECT_EQ(NamesOf(1), (std::map<int, std::string>{{0, "Den"}, {1, "Den 2"}, {2, "Player 3"}}));
    EXPECT_THAT(log.str(), HasSubstr("player 2 is named \"Den 2\"\n"));
    EXPECT_THAT(log.str(), HasSubstr("dropped packet from player 2: name with nothing left after cleaning"));
    Name(3, "Old"); // not a Social player
    EXPECT_THAT(log.str(), HasSubstr("dropped packet from player 3: packet of type <33>"));

    // A newcomer learns the names of everybody there, its own default included.
    Join(4);
    EXPECT_EQ(NamesOf(4), (std::map<int, std::string>{{0, "Den"}, {1, "Den 2"}, {2, "Player 3"}, {3, "Player 4"}}));
    Name(4, "ABCDEFGHIJKLMNOPQRSTU\xE2\x80\xAE");
    Name(1, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(NamesOf(2)[3], "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(NamesOf(2)[0], "ABCDEFGHIJKLMN 2");
    EXPECT_THAT(log.str(), HasSubstr("player 1 is named \"ABCDEFGHIJKLMN 2\"\n"));

    // At the match start every slot that plays, the bots with player id 0; the names stay
    // when a player leaves.
    transport.sent.clear();
    StartMatch({1, 2, 3, 4});
    const std::vector<PlayerNamePacket> named = transport.SentOfType<PlayerNamePacket>(2);
    ASSERT_EQ(named.size(), 6u);
    for (const PlayerNamePacket& p : named) {
        const bool bot = p.slot >= 4;
        EXPECT_EQ(p.playerId, bot ? 0u : std::uint64_t(p.slot + 1)) << p.slot;
        if (bot)
            EXPECT_EQ(p.name, "Bot " + std::string(Champion(*server->ChampionOfSlot(p.slot)).name));
    }
    EXPECT_EQ(server->Match()->SlotName(1), "Den 2");
    transport.Leave(2);
    Poll(100);
    EXPECT_EQ(server->Match()->SlotName(1), "Den 2");
    ExpectNothingSocial(3);
}

TEST_F(ServerSocial, ChatGoesToItsScopeAndALineTooManyIsRefusedToTheSenderOnly)
{
    Start();
    Join(1);         // slot 0, team 0
    Join(2);         // slot 1, team 1
    Join(3);         // slot 2, team 0
    Join(4, Features::Roster); // slot 3: knows the roster, not Social
    Chat(2, ChatScope::Team, "hello \x07lobby", 0); // the lobby has no teams
    for (std::uint64_t peer : {1, 2, 3})
        EXPECT_EQ(LinesOf(peer), std::vector<std::string>{"1 1 hello lobby"}) << peer;
    EXPECT_THAT(log.str(), HasSubstr("chat from player 2 (all): \"hello lobby\"\n"));
    StartMatch({1, 2, 3, 4});
    transport.sent.clear();

    Chat(1, ChatScope::Team, "team", 100);
    Chat(1, ChatScope::All, "all \xE6\x97\xA5", 200);
    Chat(1, static_cast<ChatScope>(2), "server?", 300); // not a scope a client may use
    Chat(1, ChatScope::All, "\x01\x02", 400);           // nothing left
    Chat(4, ChatScope::All, "not social", 500);
    const std::vector<std::string> team0 = {"0 0 team", "0 1 all \xE6\x97\xA5"};
    EXPECT_EQ(LinesOf(1), team0);
    EXPECT_EQ(LinesOf(3), team0);
    EXPECT_EQ(LinesOf(2), std::vector<std::string>{"0 1 all \xE6\x97\xA5"});
    EXPECT_THAT(log.str(), HasSubstr("chat from player 1 (team 0): \"team\"\n"));
    EXPECT_THAT(log.str(), HasSubstr("chat from player 1 (all): \"all \\xe6\\x97\\xa5\"\n"));
    EXPECT_THAT(log.str(), HasSubstr("dropped packet from player 1: chat with scope 2"));
    EXPECT_THAT(log.str(), HasSubstr("dropped packet from player 4: packet of type <34>"));

    // Five lines in any 5 s: the sixth is refused, to the sender only; once the first line is
    // 5 s old, there is room again. The two lines above count.
    transport.sent.clear();
    for (std::int64_t at : {1000, 2000, 3000, 5000})
        Chat(1, ChatScope::All, "line " + std::to_string(at), at);
    EXPECT_EQ(LinesOf(2).size(), 3u);
    EXPECT_EQ(LinesOf(1).back(), "-1 2 You are sending messages too fast.");
    EXPECT_EQ(LinesOf(2).back(), "0 1 line 3000");
    Chat(1, ChatScope::All, "later", 5100); // the line of 100 ms is 5 s old
    EXPECT_EQ(LinesOf(2).back(), "0 1 later");
    Chat(1, ChatScope::All, "again", 5150);
    EXPECT_EQ(LinesOf(1).back(), "-1 2 You are sending messages too fast.");
    EXPECT_EQ(LinesOf(2).back(), "0 1 later");
    ExpectNothingSocial(4);
}

TEST_F(ServerSocial, PingsReachTheOwnTeamThreeInFiveSecondsOnTheMapOnly)
{
    Start();
    Join(1);
    Join(2);
    Join(3);
    Ping(1, 100, -100, 0);
    EXPECT_THAT(log.str(), HasSubstr("dropped packet from player 1: packet of type <38> not expected in lobby"));
    StartMatch({1, 2, 3});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto [x, z] : {std::pair{nan, -100.0f}, {100.0f, 10.0f}, {-1.0f, -100.0f}, {100.0f, -7000.0f},
                        {std::numeric_limits<float>::infinity(), -1.0f}})
        Ping(1, x, z, 10);
    EXPECT_TRUE(transport.SentOfType<PingPacket>(1).empty());
    for (std::int64_t at : {100, 200, 300, 400})
        Ping(1, 1000, -float(at), at);
    Ping(1, 2000, -2000, 5100); // the first is 5 s old
    for (std::uint64_t peer : {1, 3}) {
        const std::vector<PingPacket> got = transport.SentOfType<PingPacket>(peer);
        ASSERT_EQ(got.size(), 4u) << peer;
        EXPECT_EQ(got[0].slot, 0);
        EXPECT_EQ(got[0].x, 1000);
        EXPECT_EQ(got[2].z, -300);
        EXPECT_EQ(got[3].x, 2000);
    }
    EXPECT_TRUE(transport.SentOfType<PingPacket>(2).empty());
    EXPECT_THAT(log.str(), HasSubstr("dropped packet from player 1: ping off the map"));
    EXPECT_THAT(log.str(), HasSubstr("dropped packet from player 1: more than 3 pings in 5000 ms"));
}

// The scores' messages reach Social players in the frame of the kill; a player that knows only
// the roster gets none of them.
TEST_F(ServerSocial, ScoresAndTheKillFeedReachSocialPlayers)
{
    ServerOptions options;
    options.bots = 0;
    Start(options);
    Join(1);
    Join(2, Features::Roster);
    StartMatch({1, 2});
    Poll(16);
    Simulation& match = *server->Match();
    Unit& enemy = *match.FindUnit(match.ChampionOfSlot(1));
    enemy.health = 0;
    enemy.lastHitBy = match.ChampionOfSlot(0);
    Poll(40);

    const std::vector<PlayerScorePacket> scores = transport.SentOfType<PlayerScorePacket>(1);
    ASSERT_EQ(scores.size(), 4u); // both at the start, both after the kill
    EXPECT_EQ(scores[0].unitId, std::uint32_t(match.ChampionOfSlot(0)));
    EXPECT_EQ(scores[2].kills, 1u);
    EXPECT_EQ(scores[3].deaths, 1u);
    const std::vector<KillFeedPacket> feed = transport.SentOfType<KillFeedPacket>(1);
    ASSERT_EQ(feed.size(), 1u);
    EXPECT_EQ(feed[0].killerSlot, 0);
    EXPECT_EQ(feed[0].flags, KillFeedPacket::kFirstBlood);
    EXPECT_EQ(transport.SentOfType<TeamScorePacket>(1).size(), 4u);
    EXPECT_THAT(log.str(), HasSubstr("kill: Player 1 slew Player 2 (first blood)\n"));
    ExpectNothingSocial(2);
}

} // namespace
} // namespace Dravo::Server
