// The state stream through the session layer: a minute of ten bots as two players of team 0 get
// it, one whose Hello named the stream and one without it, read step by step as their clients
// read them. The stream client's snapshots, with its reliable spawns and departures, must show
// every unit where, as and how healthy the other client's messages show it.
#include "GameServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "net/Packets.h"
#include "net/Protocol.h"
#include "net/StateStream.h"
#include "support/PacketBytes.h"
#include "support/RecordingTransport.h"
#include "support/ServerWorlds.h"

namespace Dravo::Server {
namespace {

using namespace Dravo::Networking;
using Testing::Read;
using Testing::TypeOf;
using Bytes = std::vector<std::uint8_t>;

// Peers 1 and 2 play slots 0 and 2 (team 0), peer 3 slot 1.
constexpr std::uint64_t kStreamPeer = 1, kPlainPeer = 2, kEnemyPeer = 3;

class StreamSession : public ::testing::Test {
protected:
    void Start(std::uint32_t plainFeatures)
    {
        ServerOptions options;
        options.skipSelect = true;
        options.seed = 5;
        server = std::make_unique<GameServer>(options, transport, Testing::OpenMap(), log);
        for (std::uint64_t peer : {kStreamPeer, kEnemyPeer, kPlainPeer})
            transport.Connect(peer);
        server->Poll(0);
        Hello(kStreamPeer, kKnownFeatures);
        Hello(kPlainPeer, plainFeatures);
    }
    void Hello(std::uint64_t peer, std::uint32_t features)
    {
        HelloPacket hello;
        hello.features = features;
        transport.Receive(peer, hello);
    }
    void Ready()
    {
        for (std::uint64_t peer : {kStreamPeer, kEnemyPeer, kPlainPeer})
            transport.Receive(peer, HeaderOnlyPacket(PacketType::LobbyReady));
        server->Poll(0);
        ASSERT_EQ(server->CurrentPhase(), GameServer::Phase::Match);
    }
    // Runs the next step of the match (step k + 1 runs at the first whole ms after k / 60 s).
    void NextStep()
    {
        const std::int64_t k = std::int64_t(server->Match()->StepCount());
        server->Poll((k * 50 + 2) / 3);
        ASSERT_EQ(server->Match()->StepCount(), std::uint64_t(k + 1));
    }
    void Ack(std::uint32_t sequence)
    {
        StreamAckCmd ack;
        ack.sequence = sequence;
        transport.Receive(kStreamPeer, ack);
    }

    std::ostringstream log;
    Testing::RecordingTransport transport;
    std::unique_ptr<GameServer> server;
};

// What a client has of each unit, as its messages told it.
struct Told {
    float x = 0, z = 0;
    bool missile = false;
    StreamClip clip = StreamClip::None;
    std::uint32_t health = 0, maxHealth = 0;
};

TEST_F(StreamSession, SnapshotsAndReliableMessagesShowWhatTheOriginalMessagesShow)
{
    Start(kKnownFeatures & ~Features::Stream);
    Ready();
    StreamReceiver receiver;
    std::map<std::uint32_t, Told> original; // the plain client's units
    std::set<std::uint32_t> announced;      // the stream client's, from its reliable messages
    std::size_t plainAt = 0, reliableAt = 0, unreliableAt = 0;
    std::size_t faults = 0, quietSteps = 0, snapshots = 0, hidden = 0;
    double deltaBytes = 0, wholeBytes = 0;
    const auto fault = [&](const std::string& what) {
        if (faults++ < 8)
            ADD_FAILURE() << what;
    };
    constexpr std::uint64_t kAckFrom = 2 * kStepsPerSecond; // unacknowledged before: every snapshot whole
    for (std::uint64_t step = 1; step <= 60 * kStepsPerSecond; ++step) {
        if (step > 1)
            NextStep();
        ASSERT_EQ(server->Match()->StepCount(), step);

        // The original client: positions from spawns, moves and idles, clips, stats.
        const std::vector<Bytes>& plain = transport.sent[kPlainPeer];
        for (; plainAt < plain.size(); ++plainAt) {
            const Bytes& b = plain[plainAt];
            switch (TypeOf(b)) {
            case PacketType::Spawn: {
                const auto spawn = Read<SpawnPacket>(b);
                original[std::uint32_t(spawn.unitId)] = {spawn.x, spawn.z, UnitKind(spawn.kind) == UnitKind::Missile};
                break;
            }
            case PacketType::UnitMove:
            case PacketType::UnitIdle: {
                const bool move = TypeOf(b) == PacketType::UnitMove;
                const UnitStatePacket state = move ? UnitStatePacket(Read<UnitMovePacket>(b)) : Read<UnitIdlePacket>(b);
                Told& unit = original.at(state.unitId);
                unit.x = state.x;
                unit.z = state.z;
                unit.clip = unit.missile ? StreamClip::None : move ? StreamClip::Run : StreamClip::Idle;
                break;
            }
            case PacketType::UnitAttack: original.at(std::uint32_t(Read<UnitAttackPacket>(b).id)).clip = StreamClip::Attack; break;
            case PacketType::UnitStats: {
                const auto stats = Read<UnitStatsPacket>(b);
                original.at(stats.unitId).health = stats.health;
                original.at(stats.unitId).maxHealth = stats.maxHealth;
                break;
            }
            case PacketType::Despawn: original.erase(std::uint32_t(Read<DespawnPacket>(b).id)); break;
            case PacketType::UnitHidden: original.erase(std::uint32_t(Read<UnitHiddenPacket>(b).id)); break;
            }
        }

        // The stream client's channel 0: a numbered frame first, and only when something follows.
        const std::vector<Bytes>& reliable = transport.sent[kStreamPeer];
        while (step == 1 && reliableAt < reliable.size() && TypeOf(reliable[reliableAt]) != PacketType::FrameMarker)
            ++reliableAt; // the lobby's messages and the match start
        if (reliableAt == reliable.size())
            ++quietSteps;
        else if (TypeOf(reliable[reliableAt]) != PacketType::FrameMarker ||
                 reliable[reliableAt].size() != FrameStepPacket::kSize ||
                 Read<FrameStepPacket>(reliable[reliableAt]).step != step || reliableAt + 1 == reliable.size())
            fault("step " + std::to_string(step) + " does not start with its numbered frame or is empty");
        else
            ++reliableAt;
        for (; reliableAt < reliable.size(); ++reliableAt) {
            const Bytes& b = reliable[reliableAt];
            switch (TypeOf(b)) {
            case PacketType::Spawn: announced.insert(std::uint32_t(Read<SpawnPacket>(b).unitId)); break;
            case PacketType::Despawn: announced.erase(std::uint32_t(Read<DespawnPacket>(b).id)); break;
            case PacketType::UnitHidden:
                announced.erase(std::uint32_t(Read<UnitHiddenPacket>(b).id));
                ++hidden;
                break;
            case PacketType::FrameMarker:
            case PacketType::UnitMove:
            case PacketType::UnitIdle:
            case PacketType::UnitAttack:
            case PacketType::UnitStats:
                fault("step " + std::to_string(step) + ": type " + std::to_string(TypeOf(b)) + " on channel 0");
                break;
            }
        }

        // Channel 1: one snapshot every 2nd step, numbered by the step, decoded and acknowledged.
        const std::vector<Bytes>& unreliable = transport.unreliable[kStreamPeer];
        ASSERT_EQ(unreliable.size() - unreliableAt, step % 2 == 1 ? 1u : 0u) << "step " << step;
        if (unreliableAt == unreliable.size())
            continue;
        const Bytes& packet = unreliable[unreliableAt++];
        ASSERT_FALSE(FindPacketFault(packet, Sender::Server));
        const StreamHeader header = *ReadStreamHeader(packet);
        ASSERT_EQ(header.sequence, step);
        EXPECT_EQ(header.baseSequence, step > kAckFrom + 2 ? step - 2 : 0) << "step " << step;
        ASSERT_EQ(receiver.Receive(packet), StreamReceiver::Outcome::Decoded) << "step " << step;
        const StateSnapshot& now = *receiver.Latest();
        ++snapshots;
        if (step >= kAckFrom) {
            Ack(now.sequence);
            Bytes whole;
            EncodeStateStream(now, nullptr, whole);
            deltaBytes += double(packet.size());
            wholeBytes += double(whole.size());
        }

        std::set<std::uint32_t> ids;
        for (const UnitState& unit : now.units) {
            ids.insert(unit.id);
            auto it = original.find(unit.id);
            if (it == original.end())
                continue;
            const Told& told = it->second;
            const float off = std::hypot(PositionOf(unit.x) - told.x, PositionOf(unit.z) - told.z);
            if (off > kStreamPositionStep + 1e-3f)
                fault("step " + std::to_string(step) + ": unit " + std::to_string(unit.id) + " " + std::to_string(off) +
                      " away from where the messages put it");
            if (unit.clip != told.clip || unit.health != told.health || unit.maxHealth != told.maxHealth)
                fault("step " + std::to_string(step) + ": unit " + std::to_string(unit.id) + " has clip " +
                      std::to_string(int(unit.clip)) + " health " + std::to_string(unit.health) + "/" +
                      std::to_string(unit.maxHealth) + ", the messages " + std::to_string(int(told.clip)) + " " +
                      std::to_string(told.health) + "/" + std::to_string(told.maxHealth));
        }
        std::set<std::uint32_t> originalIds;
        for (const auto& [id, told] : original)
            originalIds.insert(id);
        if (ids != originalIds || ids != announced)
            fault("step " + std::to_string(step) + ": the snapshot's units (" + std::to_string(ids.size()) +
                  ") are not the ones the messages announced (" + std::to_string(originalIds.size()) + ", " +
                  std::to_string(announced.size()) + ")");
    }
    EXPECT_EQ(faults, 0u);
    EXPECT_EQ(snapshots, 30u * 60u);
    EXPECT_GT(quietSteps, 100u);  // steps without reliable messages send no frame
    EXPECT_GT(hidden, 10u);       // enemies came and went
    EXPECT_LT(deltaBytes, wholeBytes / 2); // acknowledged bases shrink the packets
}

TEST_F(StreamSession, BadAcknowledgementsAreRefusedAndChangeNothing)
{
    Start(kKnownFeatures & ~Features::Stream);
    Ack(1); // before the match
    Ready();
    const auto raw = [&](std::uint64_t peer, std::size_t size) {
        Bytes bytes(size, 0);
        bytes[0] = std::uint8_t(PacketType::StreamAck);
        bytes[8] = std::uint8_t(size);
        bytes[16] = 1;
        transport.Receive(peer, Testing::RawPacket(bytes));
    };
    StreamReceiver receiver;
    std::uint32_t acked = 0;
    std::size_t at = 0;
    for (std::uint64_t step = 2; step <= 120; ++step) {
        if (step == 61) {
            raw(kStreamPeer, 19);
            raw(kStreamPeer, 21);
            Ack(2);         // a step without a snapshot
            Ack(53);        // older than the acknowledged one
            Ack(1000000);   // never sent
            StreamAckCmd ack;
            ack.sequence = 57;
            transport.Receive(kPlainPeer, ack); // a player without the stream
        }
        NextStep();
        const std::vector<Bytes>& unreliable = transport.unreliable[kStreamPeer];
        for (; at < unreliable.size(); ++at) {
            const StreamHeader header = *ReadStreamHeader(unreliable[at]);
            EXPECT_EQ(header.baseSequence, acked) << "step " << step;
            ASSERT_EQ(receiver.Receive(unreliable[at]), StreamReceiver::Outcome::Decoded) << "step " << step;
            // Acknowledged every other snapshot until the bad ones, then never again.
            if (header.sequence < 60 && header.sequence % 4 == 1) {
                Ack(header.sequence);
                acked = header.sequence;
            }
        }
    }
    EXPECT_EQ(server->CurrentPhase(), GameServer::Phase::Match);
    EXPECT_EQ(acked, 57u);
    std::size_t drops = 0;
    std::istringstream lines(log.str());
    for (std::string line; std::getline(lines, line);)
        drops += line.find("dropped packet") != std::string::npos;
    EXPECT_EQ(drops, 4u) << log.str(); // before the match, two sizes, the player without the stream
}

} // namespace
} // namespace Dravo::Server
