// The network manager against a small ENet server inside the test, on 127.0.0.1 only.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "net/ClientNetworkManager.h"
#include "support/EnetTestServer.h"

namespace Dravo {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

using TestServer = Testing::EnetTestServer;

Bytes Serialized(const Networking::BasePacket& packet)
{
    Bytes bytes;
    packet.Serialize(bytes);
    return bytes;
}

Bytes Spawn(std::uint64_t unitId)
{
    Networking::SpawnPacket spawn;
    spawn.unitId = unitId;
    spawn.kind = 2;
    spawn.team = 1;
    spawn.x = 10;
    spawn.z = -20;
    return Serialized(spawn);
}

std::size_t CountLines(const std::string& text, const std::string& line)
{
    std::istringstream in(text);
    std::size_t count = 0;
    for (std::string current; std::getline(in, current);) {
        count += current == line;
    }
    return count;
}

class NetLoopback : public testing::Test {
protected:
    // Alternates server service and one `step` of the client until `done` holds. The limit only
    // keeps a broken build from hanging; on loopback each wait takes milliseconds.
    template <class Done, class Step>
    bool PumpUntil(Done done, Step step, std::chrono::seconds limit = 10s)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            server.Service();
            step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    template <class Done>
    bool PumpUntil(Done done)
    {
        return PumpUntil(done, [this] { manager.Update(); });
    }

    void Connect(const PacketHandlerTable* table)
    {
        manager.Initialize(table);
        manager.Connect("127.0.0.1", server.port);
        ASSERT_TRUE(PumpUntil([this] { return manager.IsConnected() && !server.clients.empty(); }));
    }

    TestServer server;
    std::ostringstream out;
    std::ostringstream err;
    ClientNetworkManager manager{out, err};
    PacketHandlerTable handlers;
    std::vector<Bytes> spawns; // what the type-7 handler got
};

TEST_F(NetLoopback, ConnectsReceivesAndSendsReliablyOnChannelZero)
{
    handlers[Networking::PacketType::Spawn] = [this](Bytes bytes) { spawns.push_back(std::move(bytes)); };
    Connect(&handlers);
    EXPECT_EQ(out.str(), "connected to server\n");

    server.SendBytes({Spawn(42)});
    ASSERT_TRUE(PumpUntil([this] { return !spawns.empty(); }));
    Networking::SpawnPacket spawn;
    spawn.Deserialize(spawns[0]);
    EXPECT_EQ(spawn.unitId, 42u);
    EXPECT_EQ(spawn.z, -20.0f);
    EXPECT_EQ(out.str(), "connected to server\nreceived a packet\n");

    Networking::CastCommandPacket cast;
    cast.slot = 2;
    cast.x = 5;
    EXPECT_TRUE(manager.Send(cast));
    ASSERT_TRUE(PumpUntil([this] { return !server.received.empty(); }));
    EXPECT_EQ(server.received[0], Serialized(cast));
    EXPECT_EQ(server.receivedChannels[0], 0);
    EXPECT_TRUE(server.receivedReliable[0]);
    EXPECT_EQ(err.str(), "");
}

TEST_F(NetLoopback, HandlesOnePacketPerUpdate)
{
    handlers[Networking::PacketType::Spawn] = [this](Bytes bytes) { spawns.push_back(std::move(bytes)); };
    Connect(&handlers);

    server.SendBytes({Spawn(1), Spawn(2)});
    ASSERT_TRUE(PumpUntil([this] { return !spawns.empty(); }));
    EXPECT_EQ(spawns.size(), 1u);
    manager.Update();
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[1], Spawn(2));
}

TEST_F(NetLoopback, DrainHandlesEveryPendingEventInOneCall)
{
    handlers[Networking::PacketType::Spawn] = [this](Bytes bytes) { spawns.push_back(std::move(bytes)); };
    Connect(&handlers);

    // Sent in one flush, the five arrive together: the first drain that sees any sees all.
    server.SendBytes({Spawn(1), Spawn(2), Spawn(3), Spawn(4), Spawn(5)});
    std::size_t handled = 0;
    ASSERT_TRUE(PumpUntil([this] { return !spawns.empty(); }, [&] { handled = manager.DrainEvents(); }));
    EXPECT_EQ(handled, 5u);
    ASSERT_EQ(spawns.size(), 5u);
    EXPECT_EQ(spawns[4], Spawn(5));
    EXPECT_EQ(manager.DrainEvents(), 0u);
}

TEST_F(NetLoopback, UnknownTypeWritesOneLineAndCallsNothing)
{
    handlers[Networking::PacketType::Spawn] = [this](Bytes bytes) { spawns.push_back(std::move(bytes)); };
    Connect(&handlers);

    server.SendBytes({Serialized(Networking::CRemainingTimePacket{})});
    ASSERT_TRUE(PumpUntil([this] { return CountLines(out.str(), "Unknown packet type") > 0; }));
    manager.Update();
    EXPECT_EQ(out.str(), "connected to server\nreceived a packet\nUnknown packet type\n");
    EXPECT_TRUE(spawns.empty());
    EXPECT_EQ(err.str(), "");
}

TEST_F(NetLoopback, AfterHandOverOnlyTheNewTableIsUsed)
{
    int oldCalls = 0;
    int newCalls = 0;
    handlers[Networking::PacketType::Spawn] = [&](Bytes) { ++oldCalls; };
    PacketHandlerTable next;
    next[Networking::PacketType::Spawn] = [&](Bytes) { ++newCalls; };
    Connect(&handlers);

    manager.Initialize(&next);
    EXPECT_TRUE(manager.IsConnected());
    server.SendBytes({Spawn(1)});
    ASSERT_TRUE(PumpUntil([&] { return newCalls == 1; }));
    EXPECT_EQ(oldCalls, 0);
}

TEST_F(NetLoopback, WithoutTableAPacketIsDroppedWithALine)
{
    Connect(nullptr);
    server.SendBytes({Spawn(1)});
    ASSERT_TRUE(PumpUntil([this] { return CountLines(out.str(), "received a packet") == 1; }));
    EXPECT_EQ(CountLines(out.str(), "dropped packet of type <7>: no handler table installed"), 1u);
}

TEST_F(NetLoopback, MalformedPacketIsDroppedAndTheNextStillArrives)
{
    handlers[Networking::PacketType::Spawn] = [this](Bytes bytes) { spawns.push_back(std::move(bytes)); };
    Connect(&handlers);

    Bytes truncated = Spawn(1);
    truncated.resize(20);
    truncated[8] = 20; // size field agrees with the bytes: only the layout is short
    server.SendBytes({truncated, Spawn(2)});
    ASSERT_TRUE(PumpUntil([this] { return !spawns.empty(); }));
    EXPECT_EQ(spawns, std::vector<Bytes>{Spawn(2)});
    EXPECT_EQ(err.str(), "dropped malformed packet of type <7>: 20 bytes, its layout needs 48\n");
    EXPECT_TRUE(manager.IsConnected());
}

TEST_F(NetLoopback, UnresolvableHostStartsNoConnection)
{
    manager.Initialize(&handlers);
    try {
        manager.Connect("");
        FAIL() << "Connect did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "failed to resolve host <>");
    }
    manager.Update();
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_EQ(out.str(), "");
}

// ENet gives up on an unanswered connect after its 30 s maximum time-out; the wait allows for that.
TEST(NetNoServer, ConnectSucceedsAndALaterUpdateReportsTheDisconnect)
{
    std::uint16_t port = 0;
    {
        TestServer closed; // bind a free port, then release it: nothing listens there
        port = closed.port;
    }
    std::ostringstream out;
    std::ostringstream err;
    ClientNetworkManager manager(out, err);
    manager.Initialize(nullptr);
    manager.Connect("127.0.0.1", port);
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_FALSE(manager.Send(Networking::StopCommandPacket{}));
    EXPECT_EQ(err.str(), "packet of type <15> not sent: not connected\n");

    auto deadline = std::chrono::steady_clock::now() + 90s;
    while (out.str().empty() && std::chrono::steady_clock::now() < deadline) {
        manager.Update();
        EXPECT_FALSE(manager.IsConnected());
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(out.str(), "disconnected from server\n");
    EXPECT_FALSE(manager.IsConnected());
}

} // namespace
} // namespace Dravo
