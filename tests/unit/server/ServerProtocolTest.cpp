// The server over real ENet on 127.0.0.1 with the client's own ClientNetworkManager as the
// peer: lobby, character select, match start and frames, commands, hostile input, and the end
// of a match.
#include "GameServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "CommandLine.h"
#include "EnetTransport.h"
#include "net/ClientNetworkManager.h"
#include "net/StateStream.h"
#include "support/PacketBytes.h"
#include "support/ServerWorlds.h"

namespace Dravo::Server {
namespace {

using namespace Dravo::Networking;
using Testing::BytesOf;
using Testing::RawPacket;
using Testing::Read;
using Testing::TypeOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;

// Milliseconds on the steady clock, which wall-clock changes can't move. The pump hands this time
// to the server's Poll, and the linger test measures with it, so both sides of that comparison use
// one clock.
std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One client: its manager and every packet it received, in order.
struct Client {
    // Both streams are passed to the manager's constructor, so they must stay declared before it:
    // members are built in declaration order and destroyed in reverse.
    std::ostringstream out, err;
    ClientNetworkManager network{out, err};
    PacketHandlerTable handlers;
    std::vector<Bytes> received;

    // The recorders capture `this`, so a Client has to stay at the address where it was built. The
    // fixture therefore holds clients by pointer rather than by value.
    Client()
    {
        for (std::uint32_t type = 0; type < 32; ++type)
            handlers[type] = [this](std::vector<std::uint8_t> b) { received.push_back(std::move(b)); };
        // A copy of the same recorder, set by name so that state snapshots are recorded whatever
        // number their type has.
        handlers[PacketType::StateStream] = handlers[0];
        network.Initialize(&handlers);
    }
    // Returns copies in arrival order, so `[0]` is the first packet of the type and `back()` the
    // latest. Packets that arrive later don't show up in a result already taken; the waiting
    // conditions call it afresh every round.
    std::vector<Bytes> OfType(std::uint32_t type) const
    {
        std::vector<Bytes> found;
        for (const Bytes& b : received)
            if (TypeOf(b) == type)
                found.push_back(b);
        return found;
    }
};

// Runs server and clients on the test's own thread: the server is polled and client events are
// drained only inside PumpUntil, so a test must pump before it checks the effect of a send. Start
// must come before Join, which needs the transport's port.
class ServerProtocol : public ::testing::Test {
protected:
    // The options come by value, so overriding address and port leaves the caller's copy as it
    // was. Port 0 lets the system choose a free one, so test runs don't collide on a fixed number;
    // Join asks the transport which port it got.
    void Start(ServerOptions options)
    {
        options.bindAddress = "127.0.0.1";
        options.port = 0;
        transport = std::make_unique<EnetTransport>("127.0.0.1", 0);
        server = std::make_unique<GameServer>(options, *transport, Testing::OpenMap(), log);
    }

    // Returns once the client is connected and holds its first packet, which is why tests may read
    // `received[0]` straight away. The reference stays good while more clients join, because the
    // vector moves pointers and not the clients. A timeout is recorded as a failure, but the
    // client is still returned.
    Client& Join()
    {
        clients.push_back(std::make_unique<Client>());
        Client& client = *clients.back();
        client.network.Connect("127.0.0.1", transport->Port());
        EXPECT_TRUE(PumpUntil([&] { return client.network.IsConnected() && !client.received.empty(); }));
        return client;
    }

    // Runs the server and every client until `done` (false after a generous limit that only
    // keeps a broken build from hanging).
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(15))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the deadline and before any polling, so one that already
        // holds returns true at once without running the server.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            server->Poll(NowMs());
            for (auto& c : clients)
                c->network.DrainEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Lets time pass where the expected outcome is that nothing arrives and there is no event to
    // wait for. The span must stay below PumpUntil's default limit of 15 seconds, or it would end
    // early without notice, as the result is dropped.
    void Pump(int ms)
    {
        const std::int64_t end = NowMs() + ms;
        PumpUntil([&] { return NowMs() >= end; });
    }

    // The order of these members matters at teardown: clients go first, then the server, then the
    // transport the server was given, and last the log it was given.
    std::ostringstream log;
    std::unique_ptr<EnetTransport> transport;
    std::unique_ptr<GameServer> server;
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(ServerProtocol, PlayerGoesFromLobbyThroughCharacterSelectIntoTheMatchAndMoves)
{
    ServerOptions options;
    // Far longer than the 15 seconds a wait may take, so the match can't start because the time
    // ran out: it has to be the lock-in that starts it.
    options.selectMs = 60000;
    options.bots = 3;
    Start(options);
    Client& client = Join();

    // Its own slot first: slot 0, not ready.
    auto slot = Read<LobbySlotPacket>(client.received.at(0));
    EXPECT_EQ(TypeOf(client.received[0]), PacketType::LobbySlot);
    EXPECT_EQ(slot.slot, 0);
    EXPECT_FALSE(slot.ready);
    const std::uint64_t me = slot.playerId;
    EXPECT_THAT(log.str(), HasSubstr("player " + std::to_string(me) + " joined"));

    LobbySlotPacket request;
    // Slot 5 rather than a neighbour of slot 0, so that the move changes the team as well: the
    // spawn is later checked for team 1 and the run is measured from ChampionSpawn(5).
    request.slot = 5;
    client.network.Send(request);
    ASSERT_TRUE(PumpUntil([&] { return client.received.size() >= 2; }));
    EXPECT_EQ(Read<LobbySlotPacket>(client.received[1]).slot, 5);
    EXPECT_THAT(log.str(), HasSubstr("player " + std::to_string(me) + " took slot 5"));

    client.network.Send(LobbyReadyCmd());
    ASSERT_TRUE(PumpUntil([&] { return !client.OfType(PacketType::RemainingTime).empty(); }));
    // The latest slot packet, since the two before it announced the same player as not ready.
    auto ready = Read<LobbySlotPacket>(client.OfType(PacketType::LobbySlot).back());
    EXPECT_TRUE(ready.ready);
    EXPECT_EQ(ready.slot, 5);
    EXPECT_EQ(server->CurrentPhase(), GameServer::Phase::CharacterSelect);
    EXPECT_EQ(Read<CRemainingTimePacket>(client.OfType(PacketType::RemainingTime)[0]).remainingTime, 60000);

    // The client said Hello with the roster: its own slot's pick comes first, nothing chosen.
    ASSERT_TRUE(PumpUntil([&] { return !client.OfType(PacketType::PickState).empty(); }));
    auto own = Read<PickStatePacket>(client.OfType(PacketType::PickState)[0]);
    EXPECT_EQ(own.slot, 5);
    EXPECT_EQ(own.champion, PickStatePacket::kNoChampion);
    PickChampionCmd pick;
    pick.value = static_cast<std::int32_t>(ChampionId::Mage);
    client.network.Send(pick);
    client.network.Send(LobbyReadyCmd()); // lock in: everybody is, so the match starts
    // Any of the three shows that frames are flowing: a walking unit, or more than 30 markers, or
    // more than 30 snapshots. Which of them come depends on how the server sends state to this
    // client.
    ASSERT_TRUE(PumpUntil([&] {
        return client.OfType(PacketType::UnitMove).size() > 0 || client.OfType(PacketType::FrameMarker).size() > 30 ||
               client.OfType(PacketType::StateStream).size() > 30;
    }));
    EXPECT_THAT(log.str(), HasSubstr("player " + std::to_string(me) + " picked Mage in slot 5"));
    EXPECT_THAT(log.str(), HasSubstr("player " + std::to_string(me) + " locked in Mage"));
    EXPECT_THAT(log.str(), HasSubstr("match started: seed 1, 1 players, 3 bots"));
    EXPECT_THAT(log.str(), HasSubstr(", the Mage"));

    // Game start, then the own unit id, then frames: a marker before any unit message.
    std::size_t start = 0;
    while (start < client.received.size() && TypeOf(client.received[start]) != PacketType::LobbyGameStart)
        ++start;
    // Covers both reads that follow, at `start + 1` and `start + 2`. It also fails when no game
    // start came, because `start` then equals the size.
    ASSERT_LT(start + 2, client.received.size());
    ASSERT_EQ(TypeOf(client.received[start + 1]), PacketType::UnitId);
    const std::uint64_t unit = Read<UnitIdPacket>(client.received[start + 1]).id;
    EXPECT_EQ(TypeOf(client.received[start + 2]), PacketType::FrameMarker);
    bool spawnedOwn = false;
    for (std::size_t k = start + 2; k < client.received.size(); ++k) {
        if (TypeOf(client.received[k]) == PacketType::Spawn) {
            auto spawn = Read<SpawnPacket>(client.received[k]);
            if (spawn.unitId == unit) {
                spawnedOwn = true;
                EXPECT_EQ(spawn.kind, 2u);
                EXPECT_EQ(spawn.team, 1); // slot 5 is in the right column
            }
        }
    }
    EXPECT_TRUE(spawnedOwn);

    MoveCommandPacket move;
    move.x = 4000;
    move.z = -2000;
    client.network.Send(move);
    // The run told by a move, or (to a client that named the state stream) by a snapshot.
    float lastX = 0, lastZ = 0;
    StreamReceiver stream;
    // Kept outside the condition, which runs again every round, so that each snapshot reaches the
    // receiver once and in order.
    std::size_t streamed = 0;
    ASSERT_TRUE(PumpUntil([&] {
        for (const Bytes& b : client.OfType(PacketType::UnitMove)) {
            auto m = Read<UnitMovePacket>(b);
            // State messages carry the unit id in 32 bits while UnitId carries 64, hence the cast
            // before comparing.
            if (m.unitId == std::uint32_t(unit)) {
                lastX = m.x;
                lastZ = m.z;
                return true;
            }
        }
        const std::vector<Bytes> snapshots = client.OfType(PacketType::StateStream);
        for (; streamed < snapshots.size(); ++streamed) {
            // A snapshot that can't be decoded is passed over, not counted as a failure; a later
            // one may still show the run.
            if (stream.Receive(snapshots[streamed]) != StreamReceiver::Outcome::Decoded)
                continue;
            for (const UnitState& state : stream.Latest()->units) {
                // Asking for the run clip keeps out snapshots from before the order, in which the
                // champion still stands at its spawn.
                if (state.id == std::uint32_t(unit) && state.clip == StreamClip::Run) {
                    lastX = PositionOf(state.x);
                    lastZ = PositionOf(state.z);
                    return true;
                }
            }
        }
        return false;
    }));
    EXPECT_THAT(log.str(), HasSubstr("command from player " + std::to_string(me) + ": move 4000 -2000"));
    const Vec2 spawnPoint = ChampionSpawn(5);
    // Checks the direction, not the arrival: the first position seen must be nearer to the goal
    // than the spawn point is. The goal's z is -2000, so the difference in z is written `+ 2000`.
    EXPECT_LT(std::hypot(lastX - 4000, lastZ + 2000), std::hypot(spawnPoint.x - 4000, spawnPoint.z + 2000));
}

TEST_F(ServerProtocol, LobbyAnnouncesSlotsAndDepartures)
{
    ServerOptions options;
    options.skipSelect = true;
    Start(options);
    Client& first = Join();
    Client& second = Join();
    const std::uint64_t firstId = Read<LobbySlotPacket>(first.received[0]).playerId;
    // The newcomer hears of the first player, then of itself in slot 1; the first hears too.
    ASSERT_GE(second.received.size(), 1u);
    // The two players' packets may arrive in different rounds, so both counts are awaited before
    // either list is read by index.
    ASSERT_TRUE(PumpUntil([&] { return second.received.size() >= 2 && first.received.size() >= 2; }));
    EXPECT_EQ(Read<LobbySlotPacket>(second.received[0]).playerId, firstId);
    auto secondSlot = Read<LobbySlotPacket>(second.received[1]);
    EXPECT_EQ(secondSlot.slot, 1);
    EXPECT_EQ(Read<LobbySlotPacket>(first.received[1]).playerId, secondSlot.playerId);

    // A taken slot is refused: nothing is announced.
    LobbySlotPacket request;
    request.slot = 0;
    second.network.Send(request);
    // A refusal sends the client nothing that could be awaited, so time has to pass before the
    // unchanged count of two means anything.
    Pump(100);
    EXPECT_EQ(second.received.size(), 2u);
    EXPECT_THAT(log.str(), HasSubstr("slot request refused: slot 0 is taken"));

    // The second leaves: the first is told who left.
    clients.back().reset();
    // `second` dangles from here on. Its id is still at hand because `secondSlot` is a decoded
    // copy.
    clients.pop_back();
    // The longer limit leaves room for a departure that ENet notices only through its own timeout,
    // which can take longer than the usual 15 seconds.
    ASSERT_TRUE(PumpUntil([&] { return !first.OfType(PacketType::LobbyPlayerLeft).empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(Read<LobbyPlayerLeftPacket>(first.OfType(PacketType::LobbyPlayerLeft)[0]).id, secondSlot.playerId);
    EXPECT_EQ(server->PlayerCount(), 1u);

    // Ready with the skip option: straight into the match.
    first.network.Send(LobbyReadyCmd());
    ASSERT_TRUE(PumpUntil([&] { return !first.OfType(PacketType::UnitId).empty(); }));
    // A remaining-time packet is what character select sends first, so having none shows that the
    // phase was skipped and not just short.
    EXPECT_TRUE(first.OfType(PacketType::RemainingTime).empty());
    EXPECT_EQ(server->CurrentPhase(), GameServer::Phase::Match);
}

TEST_F(ServerProtocol, AnEleventhPlayerIsRefused)
{
    Start(ServerOptions{});
    for (int k = 0; k < 10; ++k)
        Join();
    EXPECT_EQ(server->PlayerCount(), 10u);
    // Built by hand, because Join expects a first packet and a refused client gets none.
    clients.push_back(std::make_unique<Client>());
    clients.back()->network.Connect("127.0.0.1", transport->Port());
    ASSERT_TRUE(PumpUntil([&] { return log.str().find("connection refused: server full") != std::string::npos; }));
    // The log line comes from the server's side; the extra time lets a packet sent by mistake
    // still reach the client before the check that it received nothing.
    Pump(200);
    EXPECT_EQ(server->PlayerCount(), 10u);
    EXPECT_TRUE(clients.back()->received.empty());
}

TEST_F(ServerProtocol, HostileInputChangesNothingAndTheServerStaysUp)
{
    ServerOptions options;
    options.skipSelect = true;
    options.bots = 0;
    options.emptyMatchKeptMs = 0; // the lobby at once when the last player has gone
    Start(options);
    Client& client = Join();

    // Writes `size` into bytes 8 to 15 of the header, lowest byte first: 99 gives 99 in byte 8 and
    // zeros after it. It works on a copy, which must be at least 16 bytes long.
    auto withSize = [](Bytes b, std::uint64_t size) {
        for (int k = 0; k < 8; ++k)
            b[8 + k] = std::uint8_t(size >> (8 * k));
        return b;
    };
    LobbySlotPacket badSlot;
    // 10 and -1 are the values just outside the ten slots, 0 to 9.
    badSlot.slot = 10;
    LobbySlotPacket negativeSlot;
    negativeSlot.slot = -1;
    Bytes longReady = BytesOf(LobbyReadyCmd());
    // The size field is set to 20 as well when this is sent, so the field agrees with the packet
    // and only the length for this type is wrong.
    longReady.resize(20);
    const std::vector<Bytes> lobbyJunk = {
        {1, 2, 3},                                   // no room for a header
        withSize(BytesOf(LobbyReadyCmd()), 99),        // size field lies
        withSize(longReady, 20),                     // longer than its layout
        BytesOf(badSlot),                              // slot out of range
        BytesOf(negativeSlot),
        BytesOf(MoveCommandPacket()),                  // a match command in the lobby
        withSize(BytesOf(CastCommandPacket()), 32) ,  // the same
    };
    for (const Bytes& b : lobbyJunk)
        client.network.Send(RawPacket(b));
    Bytes unknown = BytesOf(LobbyReadyCmd());
    // Byte 0 is the low byte of the type, so the header stays well formed and only the type is
    // unknown.
    unknown[0] = 99;
    client.network.Send(RawPacket(unknown));
    Pump(200);
    // The one packet is the client's own slot from joining.
    EXPECT_EQ(client.received.size(), 1u); // nothing announced
    EXPECT_EQ(server->CurrentPhase(), GameServer::Phase::Lobby);
    EXPECT_THAT(log.str(), HasSubstr("dropped packet from player"));
    EXPECT_THAT(log.str(), HasSubstr("packet of type <99> is not a client packet"));
    EXPECT_THAT(log.str(), HasSubstr("slot request for slot 10 out of range"));

    client.network.Send(LobbyReadyCmd());
    ASSERT_TRUE(PumpUntil([&] { return !client.OfType(PacketType::UnitId).empty(); }));
    const std::uint64_t unit = Read<UnitIdPacket>(client.OfType(PacketType::UnitId)[0]).id;
    Pump(100);
    // A copy, not a reference: the unit in the match goes on changing, and the checks below need
    // its state from before the bad commands.
    const Unit before = server->Match()->Units().at(unit);

    MoveCommandPacket nanMove;
    // NaN is neither below nor above any bound, so a range check that only refuses values found
    // outside would let it through.
    nanMove.x = NAN;
    MoveCommandPacket farMove;
    farMove.x = 1e9f;
    // A z on the map, so that x alone is the reason for refusal. The bad cast likewise has a good
    // point and only its ability number is wrong.
    farMove.z = -100;
    CastCommandPacket badAbility;
    badAbility.slot = 7;
    badAbility.x = 1000;
    badAbility.z = -1000;
    CastTargetCommandPacket castOnSelf;
    castOnSelf.slot = 1;
    castOnSelf.targetId = unit;
    AttackCommandPacket attackSelf;
    attackSelf.id = unit;
    AttackCommandPacket attackNobody;
    attackNobody.id = 77;
    Bytes shortMove = BytesOf(MoveCommandPacket());
    // Cut to 20 bytes with a matching size field: an honest header on a packet too short for a
    // move.
    shortMove.resize(20);
    LobbySlotPacket lateSlot;
    // A free, valid slot that the lobby would grant; it is the phase that makes it wrong here, as
    // with the ready command sent after it.
    lateSlot.slot = 4;
    for (const Bytes& b : std::vector<Bytes>{BytesOf(nanMove), BytesOf(farMove), BytesOf(badAbility), BytesOf(castOnSelf),
                                             BytesOf(attackSelf), BytesOf(attackNobody), withSize(shortMove, 20),
                                             BytesOf(lateSlot), BytesOf(LobbyReadyCmd())})
        client.network.Send(RawPacket(b));
    Pump(300);
    const Unit& after = server->Match()->Units().at(unit);
    // Exact equality is meant: a single step of walking from an accepted move would already change
    // the position.
    EXPECT_EQ(after.position.x, before.position.x);
    EXPECT_EQ(after.position.z, before.position.z);
    EXPECT_EQ(after.target, 0u);
    EXPECT_EQ(after.cooldown, before.cooldown);
    // An accepted cast sends a cooldown, so none at all means that neither cast went through.
    EXPECT_TRUE(client.OfType(PacketType::Cooldown).empty());
    EXPECT_THAT(log.str(), HasSubstr("move refused: point"));
    EXPECT_THAT(log.str(), HasSubstr("cast refused: ability 7"));
    EXPECT_THAT(log.str(), HasSubstr("not expected in match"));

    // Still serving: a good command works.
    StopCommandPacket stop;
    client.network.Send(stop);
    ASSERT_TRUE(PumpUntil([&] { return log.str().find(": stop") != std::string::npos; }));

    // The last player gone, the lobby opens again.
    clients.clear();
    // `client` dangles after the clear above, so from here the test looks only at the server and
    // its log.
    ASSERT_TRUE(PumpUntil([&] { return server->CurrentPhase() == GameServer::Phase::Lobby; }, std::chrono::seconds(60)));
    EXPECT_THAT(log.str(), HasSubstr("everybody left: back to the lobby"));
    EXPECT_EQ(server->Match(), nullptr);
    Join();
    EXPECT_EQ(server->PlayerCount(), 1u);
}

TEST_F(ServerProtocol, AfterTheEndPlayersStayForTheLingerThenTheLobbyOpens)
{
    ServerOptions options;
    options.skipSelect = true;
    // Long enough to catch the server in the MatchEnd phase while the client is still connected,
    // and short enough for the test to wait out.
    options.matchEndLingerMs = 1500;
    Start(options);
    Client& client = Join();
    client.network.Send(LobbyReadyCmd());
    ASSERT_TRUE(PumpUntil([&] { return !client.OfType(PacketType::UnitId).empty(); }));

    // Team 1's base building falls: team 0 wins.
    const std::uint64_t base = server->Match()->BaseBuildingOf(1);
    ASSERT_NE(base, 0u);
    // Set directly, so neither the building's shield nor its towers have to be dealt with first;
    // the fall is found when the match next steps.
    server->Match()->FindUnit(base)->health = 0;
    // Taken before the server is polled again, so it can't be later than the end of the match. The
    // time measured from it is therefore at least the linger, however slow the machine is.
    const std::int64_t fellMs = NowMs();
    ASSERT_TRUE(PumpUntil([&] { return !client.OfType(PacketType::MatchEnd).empty(); }));
    EXPECT_EQ(Read<MatchEndPacket>(client.OfType(PacketType::MatchEnd)[0]).winningTeam, 0);
    EXPECT_EQ(server->CurrentPhase(), GameServer::Phase::MatchEnd);
    EXPECT_TRUE(client.network.IsConnected());
    EXPECT_THAT(log.str(), HasSubstr("match ended: team 0 won"));

    // Commands during the linger count for nothing; then the player is let go.
    client.network.Send(StopCommandPacket());
    ASSERT_TRUE(PumpUntil([&] { return server->CurrentPhase() == GameServer::Phase::Lobby; }));
    EXPECT_GE(NowMs() - fellMs, options.matchEndLingerMs);
    EXPECT_EQ(server->Match(), nullptr);
    EXPECT_EQ(server->PlayerCount(), 0u);
    // The same text that an accepted stop leaves in the log, as the test before this one relies
    // on.
    EXPECT_THAT(log.str(), Not(HasSubstr(": stop")));
    // The server has already dropped the player, but the client learns of it only when its own
    // events are drained.
    ASSERT_TRUE(PumpUntil([&] { return !client.network.IsConnected(); }));

    // The building's despawn and the end came in one frame, closed by one last, empty frame so
    // that clients play it in full.
    std::vector<std::uint32_t> tail;
    for (const Bytes& b : client.received)
        tail.push_back(TypeOf(b));
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(tail.back(), PacketType::FrameMarker);
    tail.pop_back();
    const std::size_t closing = tail.size();
    while (!tail.empty() && tail.back() != PacketType::FrameMarker)
        tail.pop_back();
    ASSERT_FALSE(tail.empty());
    std::vector<std::uint32_t> lastFrame;
    for (std::size_t k = tail.size(); k < closing; ++k)
        lastFrame.push_back(TypeOf(client.received[k]));
    EXPECT_THAT(lastFrame, Contains(std::uint32_t(PacketType::Despawn)));
    ASSERT_FALSE(lastFrame.empty());
    EXPECT_EQ(lastFrame.back(), PacketType::MatchEnd);

    // A new player finds the lobby open.
    Join();
    EXPECT_EQ(server->PlayerCount(), 1u);
    EXPECT_EQ(server->CurrentPhase(), GameServer::Phase::Lobby);
}

TEST(ServerCommandLine, ReadsOptionsAndRejectsBadOnes)
{
    std::string error;
    auto options = ParseCommandLine({"--port", "4000", "--bind", "127.0.0.1", "--select-ms", "500", "--skip-select",
                                     "--bots", "3", "--seed", "42", "--building-health", "5", "--game-dir", "/tmp/g",
                                     "--name", "Den", "--lan-port", "0", "--features", "7"},
                                    error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->port, 4000);
    EXPECT_EQ(options->bindAddress, "127.0.0.1");
    EXPECT_EQ(options->selectMs, 500);
    EXPECT_TRUE(options->skipSelect);
    EXPECT_EQ(options->bots, 3);
    EXPECT_EQ(options->seed, 42u);
    EXPECT_EQ(options->gameDir, "/tmp/g");
    EXPECT_EQ(options->buildingHealthPercent, 5);
    EXPECT_EQ(options->name, "Den");
    EXPECT_EQ(options->lanPort, 0);
    EXPECT_EQ(options->features, 7u);
    // With no arguments the parser succeeds and yields the defaults, which these four lines pin
    // down.
    EXPECT_EQ(ParseCommandLine({}, error)->features, Networking::kKnownFeatures);
    EXPECT_EQ(ParseCommandLine({}, error)->port, 23119);
    EXPECT_EQ(ParseCommandLine({}, error)->lanPort, 23120);
    EXPECT_EQ(ParseCommandLine({}, error)->buildingHealthPercent, 100);

    // One way to fail per entry: a number past its limit, a missing value, text that isn't a
    // number, digits with a tail (`5s`), or an unknown option. For bots and building health both
    // ends are tried, with the nearest refused values.
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "70000"}, {"--port"}, {"--bots", "11"}, {"--bots", "-1"}, {"--seed", "x"}, {"--select-ms", "5s"}, {"--fly"},
        {"--building-health", "0"}, {"--building-health", "1001"}, {"--lan-port", "65536"}, {"--name"}};
    for (const auto& args : bad) {
        EXPECT_FALSE(ParseCommandLine(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
    // Help yields no options either; the empty error is what tells it from a bad command line. The
    // loop above leaves its last error in the string, so the parser has to clear it for this to
    // hold.
    EXPECT_FALSE(ParseCommandLine({"--help"}, error));
    EXPECT_TRUE(error.empty());
}

} // namespace
} // namespace Dravo::Server
