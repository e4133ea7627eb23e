// The server's answers to LAN searches: what it tells in each phase, that anything else costs
// no allocation and no log line, the rate limit, and a real round trip on loopback with the
// client's search.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <new>
#include <sstream>
#include <thread>

#include "GameServer.h"
#include "UdpDiscovery.h"
#include "net/LanSearch.h"
#include "support/ServerWorlds.h"

// Every allocation of this test program is counted, to show that bad datagrams cost none.
// (GCC takes the replaced pair, malloc inside new and free inside delete, for a mismatch.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t size)
{
    ++gAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace Dravo::Server {
namespace {

using namespace Networking;
using Bytes = std::vector<std::uint8_t>;

// Events handed to the server on its next Service; nothing is ever sent anywhere.
class ScriptedTransport : public ServerTransport {
public:
    std::vector<TransportEvent> pending;
    void Service(std::vector<TransportEvent>& events, int) override
    {
        for (TransportEvent& e : pending)
            events.push_back(std::move(e));
        pending.clear();
    }
    void Send(std::uint64_t, std::span<const std::uint8_t>) override {}
    void SendUnreliable(std::uint64_t, std::span<const std::uint8_t>) override {}
    void Disconnect(std::uint64_t) override {}
    void Flush() override {}
};

// Datagrams queued by the test; the answers recorded.
class FakeDiscovery : public DiscoveryTransport {
public:
    std::vector<Bytes> incoming; // read in order from `next`
    std::size_t next = 0;
    std::vector<std::pair<DiscoveryPeer, Bytes>> sent;

    std::optional<std::size_t> Receive(std::span<std::uint8_t> buffer, DiscoveryPeer& from) override
    {
        if (next == incoming.size())
            return std::nullopt;
        const Bytes& datagram = incoming[next++];
        std::copy_n(datagram.begin(), std::min(datagram.size(), buffer.size()), buffer.begin());
        from = {0x7F000001, 40000};
        return datagram.size();
    }
    void Send(const DiscoveryPeer& to, std::span<const std::uint8_t> bytes) override
    {
        sent.emplace_back(to, Bytes(bytes.begin(), bytes.end()));
    }
};

Bytes Query(std::uint32_t nonce)
{
    const LanRecord record = EncodeLanQuery(nonce);
    return Bytes(record.begin(), record.end());
}

// Malformed queries: wrong sizes, wrong magic (a reply is one), wrong versions.
std::vector<Bytes> BadQueries()
{
    std::vector<Bytes> bad;
    Bytes q = Query(5);
    bad.push_back({});
    bad.push_back(Bytes(q.begin(), q.end() - 1));
    Bytes longer = q;
    longer.push_back(0);
    bad.push_back(longer);
    bad.push_back(Bytes(1500, 0x56));
    Bytes magic = q;
    magic[3] = 'R';
    bad.push_back(magic);
    Bytes version = q;
    version[4] = 2;
    bad.push_back(version);
    version[4] = 0;
    bad.push_back(version);
    return bad;
}

class Discovery : public ::testing::Test {
protected:
    std::ostringstream log;
    ScriptedTransport transport;
    FakeDiscovery discovery;
    std::unique_ptr<GameServer> server;

    void Start(ServerOptions options)
    {
        options.port = 4000;
        server = std::make_unique<GameServer>(options, transport, Testing::MakePathfinder({{0, -500, 500, 0}}), log);
    }
    // The replies sent since the last call, read back.
    std::vector<LanServerInfo> Replies()
    {
        std::vector<LanServerInfo> replies;
        for (const auto& [to, bytes] : discovery.sent) {
            EXPECT_EQ(to.port, 40000);
            std::optional<LanServerInfo> info = DecodeLanReply(bytes);
            EXPECT_TRUE(info);
            if (info)
                replies.push_back(*info);
        }
        discovery.sent.clear();
        return replies;
    }
};

TEST_F(Discovery, AnswersWithNamePlayersAndPhase)
{
    ServerOptions options;
    options.name = " Den\x01 ";
    options.skipSelect = true;
    Start(options);
    discovery.incoming = {Query(11)};
    server->AnswerDiscovery(discovery, 0);
    std::vector<LanServerInfo> replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].nonce, 11u);
    EXPECT_EQ(replies[0].name, "Den?");
    EXPECT_EQ(replies[0].gamePort, 4000);
    EXPECT_EQ(replies[0].players, 0);
    EXPECT_EQ(replies[0].maxPlayers, 10);
    EXPECT_EQ(replies[0].state, LanGameState::Lobby);
    const std::uint32_t firstId = replies[0].serverId;

    // One player joins and is ready: with select skipped, the match starts.
    transport.pending.push_back({TransportEvent::Kind::Connect, 7, {}});
    server->Poll(0);
    TransportEvent ready{TransportEvent::Kind::Receive, 7, {}};
    LobbyReadyCmd().Serialize(ready.bytes);
    transport.pending.push_back(ready);
    server->Poll(10);
    ASSERT_EQ(server->CurrentPhase(), GameServer::Phase::Match);
    discovery.incoming.push_back(Query(12));
    server->AnswerDiscovery(discovery, 20);
    replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].nonce, 12u);
    EXPECT_EQ(replies[0].players, 1);
    EXPECT_EQ(replies[0].state, LanGameState::Match);
    EXPECT_EQ(replies[0].serverId, firstId); // one id for the whole run
}

TEST_F(Discovery, BadQueriesGetNoAnswerNoLogAndNoAllocation)
{
    Start({});
    const std::vector<Bytes> bad = BadQueries();
    for (int k = 0; k < 150; ++k)
        discovery.incoming.insert(discovery.incoming.end(), bad.begin(), bad.end());
    discovery.sent.reserve(1);
    const std::string logBefore = log.str();
    const long before = gAllocations.load();
    while (discovery.next < discovery.incoming.size())
        server->AnswerDiscovery(discovery, 0);
    EXPECT_EQ(gAllocations.load() - before, 0);
    EXPECT_TRUE(discovery.sent.empty());
    EXPECT_EQ(log.str(), logBefore);

    // Answering a good query allocates nothing on the server's side either (the fake's record
    // of it is the one allocation).
    discovery.incoming.push_back(Query(1));
    const long beforeGood = gAllocations.load();
    server->AnswerDiscovery(discovery, 0);
    EXPECT_EQ(discovery.sent.size(), 1u);
    EXPECT_EQ(gAllocations.load() - beforeGood, 1);
}

TEST_F(Discovery, AnswersAtMostAHundredASecond)
{
    Start({});
    for (std::uint32_t k = 0; k < 250; ++k)
        discovery.incoming.push_back(Query(k));
    for (int call = 0; call < 10; ++call)
        server->AnswerDiscovery(discovery, 5000 + call); // one second: 5000..5999 ms
    EXPECT_EQ(discovery.next, 250u); // every datagram read (at most 32 a call), ...
    EXPECT_EQ(Replies().size(), 100u); // ... a hundred answered
    discovery.incoming.push_back(Query(999));
    server->AnswerDiscovery(discovery, 6000);
    EXPECT_EQ(Replies().size(), 1u);
}

// The real socket on 127.0.0.1 (a free port) and the client's search.
TEST(DiscoveryLoopback, ClientFindsServer)
{
    ServerOptions options;
    options.name = "Loopback den";
    options.port = 4001;
    ScriptedTransport transport;
    std::ostringstream log;
    GameServer server(options, transport, Testing::MakePathfinder({{0, -500, 500, 0}}), log);
    UdpDiscovery socket("127.0.0.1", 0);
    ASSERT_NE(socket.Port(), 0);

    LanSearch search;
    ASSERT_TRUE(search.Start({{0x7F000001, socket.Port()}}));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (search.Servers().empty() && std::chrono::steady_clock::now() < end) {
        server.AnswerDiscovery(socket, 0);
        search.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(search.Servers().size(), 1u);
    const LanServer& found = search.Servers()[0];
    EXPECT_EQ(found.address, "127.0.0.1");
    EXPECT_EQ(found.gamePort, 4001);
    EXPECT_EQ(found.name, "Loopback den");
    EXPECT_EQ(found.players, 0);
    EXPECT_EQ(found.maxPlayers, 10);
    EXPECT_EQ(found.state, LanGameState::Lobby);
    EXPECT_LT(found.roundTripMs, 1000);

    // Two servers cannot share one discovery address and port.
    EXPECT_THROW(UdpDiscovery("127.0.0.1", socket.Port()), std::runtime_error);
}

} // namespace
} // namespace Dravo::Server
