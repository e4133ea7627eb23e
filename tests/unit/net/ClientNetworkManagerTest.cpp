// The network manager against a small ENet server inside the test, on 127.0.0.1 only.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <optional>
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
    ASSERT_TRUE(PumpUntil([this] { return server.received.size() >= 2; }));
    // The client said Hello with the features it knows as soon as it was connected.
    Networking::HelloPacket hello;
    hello.features = Networking::kKnownFeatures;
    EXPECT_EQ(server.received[0], Serialized(hello));
    EXPECT_EQ(server.received[1], Serialized(cast));
    EXPECT_EQ(server.receivedChannels[1], 0);
    EXPECT_TRUE(server.receivedReliable[1]);
    EXPECT_EQ(err.str(), "");
}

TEST_F(NetLoopback, TheServersHelloNamesTheFeaturesBothKnowAndReachesNoHandler)
{
    bool handled = false;
    handlers[Networking::PacketType::Hello] = [&handled](Bytes) { handled = true; };
    Connect(&handlers);
    EXPECT_EQ(manager.ServerFeatures(), 0u);
    Networking::HelloPacket answer;
    answer.features = Networking::kKnownFeatures | 0x80000000u; // one this client does not know
    server.SendBytes({Serialized(answer)});
    ASSERT_TRUE(PumpUntil([this] { return manager.ServerFeatures() != 0; }));
    EXPECT_EQ(manager.ServerFeatures(), Networking::kKnownFeatures);
    EXPECT_TRUE(manager.ServerKnows(Networking::Features::Roster));
    EXPECT_FALSE(handled);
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

TEST_F(NetLoopback, CountsGamePacketsEachWayAndReportsTheRoundTrip)
{
    handlers[Networking::PacketType::Spawn] = [this](Bytes bytes) { spawns.push_back(std::move(bytes)); };
    EXPECT_EQ(manager.RoundTripMs(), std::nullopt); // no connection
    Connect(&handlers);

    Bytes truncated = Spawn(1);
    truncated.resize(20);
    truncated[8] = 20;
    server.SendBytes({truncated, Spawn(2), Spawn(3)});
    ASSERT_TRUE(PumpUntil([this] { return spawns.size() == 2; }));
    Networking::CastCommandPacket cast;
    Networking::StopCommandPacket stop;
    EXPECT_TRUE(manager.Send(cast));
    EXPECT_TRUE(manager.Send(stop));
    ASSERT_TRUE(PumpUntil([this] { return server.received.size() == 3; })); // the Hello first

    const NetworkTraffic& traffic = manager.Traffic();
    EXPECT_EQ(traffic.packetsReceived, 3u); // the dropped one too: it came over the connection
    EXPECT_EQ(traffic.bytesReceived, 20 + 2 * Spawn(2).size());
    EXPECT_EQ(traffic.packetsSent, 3u);
    EXPECT_EQ(traffic.bytesSent,
              Networking::HelloPacket::kSize + Serialized(cast).size() + Serialized(stop).size());

    // ENet starts from 500 ms until the first acknowledgement of ours is measured; on loopback
    // that is a few ms.
    EXPECT_TRUE(PumpUntil([this] { return manager.RoundTripMs().value_or(500) < 500; }));
}

// Standard output and error sharing one file, as the end-to-end tests and a redirected client
// have them: output is held until flushed (a file stream), errors are written at once.
struct SharedFile {
    std::string text;
    int outputFlushes = 0;
};

class HeldOutput : public std::stringbuf {
public:
    explicit HeldOutput(SharedFile& file) : file(file) {}

protected:
    int sync() override
    {
        file.text += str();
        str("");
        ++file.outputFlushes;
        return 0;
    }

private:
    SharedFile& file;
};

class DirectError : public std::streambuf {
public:
    explicit DirectError(SharedFile& file) : file(file) {}

protected:
    int overflow(int c) override
    {
        file.text += static_cast<char>(c);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        file.text.append(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    SharedFile& file;
};

// A busy frame's lines are not flushed one by one, yet every line is out when the call returns,
// and an error line still follows the lines written before it.
TEST_F(NetLoopback, LinesOfOneCallLeaveTogetherByItsEndInTheOrderWritten)
{
    SharedFile file;
    HeldOutput heldOutput(file);
    DirectError directError(file);
    std::ostream fileOut(&heldOutput);
    std::ostream fileErr(&directError);
    ClientNetworkManager logged(fileOut, fileErr);
    handlers[Networking::PacketType::Spawn] = [this](Bytes bytes) { spawns.push_back(std::move(bytes)); };
    logged.Initialize(&handlers);
    logged.Connect("127.0.0.1", server.port);
    ASSERT_TRUE(PumpUntil([&] { return logged.IsConnected() && !server.clients.empty(); }, [&] { logged.Update(); }));
    EXPECT_EQ(file.text, "connected to server\n"); // out by the end of the Update that saw it

    Bytes truncated = Spawn(1);
    truncated.resize(20);
    truncated[8] = 20;
    std::vector<Bytes> frame{Spawn(1), truncated};
    for (std::uint64_t id = 2; id <= 20; ++id)
        frame.push_back(Spawn(id));
    const std::string before = file.text;
    server.SendBytes(frame);
    int flushesInDrain = 0;
    ASSERT_TRUE(PumpUntil([this] { return !spawns.empty(); }, [&] {
        const int flushes = file.outputFlushes;
        if (logged.DrainEvents() > 0)
            flushesInDrain = file.outputFlushes - flushes;
    }));
    ASSERT_EQ(spawns.size(), 20u);

    std::string expected = before + "received a packet\nreceived a packet\n" +
                           "dropped malformed packet of type <7>: 20 bytes, its layout needs 48\n";
    for (int k = 0; k < 19; ++k)
        expected += "received a packet\n";
    EXPECT_EQ(file.text, expected);
    // One flush at the end and one before the error line, not one per line.
    EXPECT_LE(flushesInDrain, 2);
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

// Offline, as the fuzz targets feed a match: connected without a connection, nothing to
// service or send to, and Receive runs each packet through the checks a receive event does.
TEST(NetOffline, CountsAsConnectedAndReceiveChecksBeforeDispatching)
{
    std::ostringstream out;
    std::ostringstream err;
    ClientNetworkManager manager(out, err);
    PacketHandlerTable handlers;
    std::vector<Bytes> spawns;
    handlers[Networking::PacketType::Spawn] = [&](Bytes bytes) { spawns.push_back(std::move(bytes)); };
    manager.Initialize(&handlers);
    manager.ConnectOffline();
    EXPECT_TRUE(manager.IsConnected());
    EXPECT_EQ(manager.DrainEvents(), 0u);
    EXPECT_FALSE(manager.Send(Networking::StopCommandPacket{}));

    Bytes truncated = Spawn(1);
    truncated.resize(20);
    truncated[8] = 20;
    manager.Receive(truncated);
    manager.Receive(Serialized(Networking::CRemainingTimePacket{}));
    manager.Receive(Spawn(2));
    EXPECT_EQ(spawns, std::vector<Bytes>{Spawn(2)});
    // Received as a connection would have: counted, dropped ones too; the refused send is not.
    EXPECT_EQ(manager.Traffic().packetsReceived, 3u);
    EXPECT_EQ(manager.Traffic().packetsSent, 0u);
    EXPECT_EQ(manager.RoundTripMs(), std::nullopt);
    EXPECT_EQ(out.str(), "Unknown packet type\n");
    EXPECT_EQ(err.str(), "packet of type <15> not sent: not connected\n"
                         "dropped malformed packet of type <7>: 20 bytes, its layout needs 48\n");
    EXPECT_TRUE(manager.IsConnected());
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
