// The server's simulation and the client's match played together, faster than real time: the
// server steps at its own times on the game's map, each step's bytes reach the match's handlers
// when the client's next frame drains its connection, and the match plays them back. Neither
// side may speak of a unit the other does not have.
//
// Sections: the server's order of messages · the playback order of frames · server and client
// together.
#include "Simulation.h"
#include "assets/AssetManager.h"
#include "match/FrameQueue.h"
#include "match/Game.h"
#include "navmesh/NavMesh.h"
#include "net/Packets.h"
#include "states/CLoadingState.h"
#include "support/EnetTestServer.h"
#include "support/FakeHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Dravo {
namespace {

using namespace Networking;
using Server::Simulation;
using Message = Simulation::Message;

constexpr int kStepsPerMinute = 60 * Server::kStepsPerSecond;

uint32_t TypeOf(const Message& m)
{
    return m[0] | m[1] << 8 | m[2] << 16 | static_cast<uint32_t>(m[3]) << 24;
}

template <class P> P Read(const Message& m)
{
    P packet;
    packet.Deserialize(m);
    return packet;
}

// The unit a message speaks of, for the kinds that need that unit to be in the scene; nullopt
// for the others (spawns and despawns, effects on the ground, frame markers).
std::optional<uint64_t> UnitOf(const Message& m)
{
    switch (TypeOf(m)) {
    case UnitMovePacket::kType: return Read<UnitMovePacket>(m).unitId;
    case UnitIdlePacket::kType: return Read<UnitIdlePacket>(m).unitId;
    case UnitStatsPacket::kType: return Read<UnitStatsPacket>(m).unitId;
    case UnitAttackPacket::kType: return Read<UnitAttackPacket>(m).id;
    case CooldownPacket::kType: return Read<CooldownPacket>(m).unitId;
    case PlayParticlePacket::kType: {
        const uint32_t unit = Read<PlayParticlePacket>(m).unitId;
        return unit != 0 ? std::optional<uint64_t>(unit) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

Server::Pathfinder LoadGameMapPaths()
{
    AssetManager assets;
    ::testing::internal::CaptureStdout(); // the archive's table listing
    assets.MountArchive(std::string(DRAVO_GAME_DIR) + "/Maps/Map1.pak");
    ::testing::internal::GetCapturedStdout();
    NavMesh mesh;
    mesh.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
    return Server::Pathfinder(BuildNavGrid(mesh));
}

// The game's map, loaded once for the whole program.
const Server::Pathfinder& GameMapPaths()
{
    static const Server::Pathfinder paths = LoadGameMapPaths();
    return paths;
}

// A match as the real server runs it: one player in slot 0 who gives no orders, nine bots.
Server::SimulationSetup MatchSetup(uint32_t seed)
{
    Server::SimulationSetup setup;
    setup.seed = seed;
    setup.humanSlots[0] = true;
    setup.botCount = 9;
    return setup;
}

// ---- The server's order of messages ---------------------------------------------------------

// Within one step and across steps: a unit is spawned before anything speaks of it, and nothing
// speaks of it after its despawn until it is spawned again (a champion's respawn).
TEST(ServerMessageOrder, NothingSpeaksOfAUnitBeforeItsSpawnOrAfterItsDespawn)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::ostringstream log;
        Simulation sim(MatchSetup(seed), GameMapPaths(), log);
        std::map<uint64_t, bool> present; // every unit ever spawned: in the scene or not
        int spawns = 0, despawns = 0, faults = 0;
        for (int step = 1; step <= 3 * kStepsPerMinute; ++step) {
            for (const Message& m : sim.Step()) {
                const uint32_t type = TypeOf(m);
                if (type == SpawnPacket::kType) {
                    const uint64_t id = Read<SpawnPacket>(m).unitId;
                    EXPECT_FALSE(present[id]) << "seed " << seed << " step " << step << ": unit " << id << " spawned twice";
                    present[id] = true;
                    ++spawns;
                } else if (type == DespawnPacket::kType) {
                    const uint64_t id = Read<DespawnPacket>(m).id;
                    EXPECT_TRUE(present[id]) << "seed " << seed << " step " << step << ": unit " << id
                                             << " despawned while not in the scene";
                    present[id] = false;
                    ++despawns;
                } else if (const auto id = UnitOf(m); id && !present[*id] && faults++ < 5) {
                    ADD_FAILURE() << "seed " << seed << " step " << step << ": message of type " << type
                                  << " for unit " << *id << ", which is not in the scene";
                }
            }
        }
        EXPECT_EQ(faults, 0) << "seed " << seed;
        // The stream had what the rule is about: waves, missiles and deaths.
        EXPECT_GT(spawns, 200) << "seed " << seed;
        EXPECT_GT(despawns, 100) << "seed " << seed;
    }
}

// ---- The playback order of frames -----------------------------------------------------------

// Frames tagged with their number (a header-only message whose type is the number); `calls`
// records each application as (frame number, alpha).
struct TaggedQueue {
    FrameQueue queue;
    uint32_t next = 0;
    std::vector<int64_t> arrivals;
    std::vector<std::pair<uint32_t, float>> calls;

    void Arrive(int64_t at)
    {
        arrivals.push_back(at);
        queue.StartFrame(at);
        queue.Add({std::make_unique<HeaderOnlyPacket>(next++), nullptr});
    }
    void Play(int64_t now, float dt)
    {
        queue.Play(now, dt, [&](const ServerFrame& frame, float alpha) {
            calls.emplace_back(frame.messages.front().packet->type, alpha);
        });
    }
};

// Markers arrive as a client's drains hand them over: one per drain, two at once, none for a
// while. Whatever the timing, each frame is applied in full once and in order, and the approach
// only ever moves toward the next frame not yet applied in full: never back to one applied,
// never past one that is not.
TEST(FramePlayback, EachFrameInFullOnceInOrderAndTheApproachNeverSkipsOne)
{
    struct Timing {
        const char* name;
        int serverMs;    // ms between markers sent (the server's 50/3 rounded)
        int clientMs;    // client frame time, plus 0..jitterMs
        int jitterMs;
        int stallEvery;  // every n-th client frame takes 100 ms more (0: never)
    } timings[] = {
        {"client frames as long as server frames", 17, 16, 1, 0},
        {"fast client", 17, 7, 1, 0},
        {"slow client: two markers per drain", 17, 33, 0, 0},
        {"uneven client", 17, 12, 12, 0},
        {"client stalls now and then", 17, 16, 2, 50},
    };
    for (const Timing& t : timings) {
        TaggedQueue q;
        std::mt19937 random(7);
        int64_t now = 0, sent = 0;
        for (int frame = 1; frame <= 2000; ++frame) {
            const int64_t dt = t.clientMs + int64_t(random() % (t.jitterMs + 1)) +
                               (t.stallEvery && frame % t.stallEvery == 0 ? 100 : 0);
            now += dt;
            for (; sent + t.serverMs <= now; sent += t.serverMs)
                q.Arrive(now);
            q.Play(now, float(dt));
        }
        uint32_t inFull = 0; // frames applied in full so far, which are 0 .. inFull - 1
        for (const auto& [frame, alpha] : q.calls) {
            if (alpha >= 1.0f) {
                ASSERT_EQ(frame, inFull) << t.name << ": frame applied in full out of order or twice";
                ++inFull;
            } else {
                ASSERT_EQ(frame, inFull) << t.name << ": approach of frame " << frame << " with " << inFull
                                         << " frames applied in full";
            }
        }
        // Playback keeps up: of the frames at least a frame old, at most the newest is not in yet.
        const auto due = std::count_if(q.arrivals.begin(), q.arrivals.end(), [&](int64_t at) { return at + 17 <= now; });
        EXPECT_GE(inFull + 1, uint32_t(due)) << t.name;
        EXPECT_LE(q.queue.FramesApplied(), inFull) << t.name;
        EXPECT_GE(q.queue.FramesApplied() + 1, inFull) << t.name;
    }
}

// The case that showed the fault: two markers drained at once. The arrival times point past
// frame 1, which is not applied yet: playback approaches frame 1, not frame 2 (whose moves would
// come before frame 1's spawns and despawns).
TEST(FramePlayback, MarkersDrainedTogetherAreApproachedInTurn)
{
    TaggedQueue q;
    q.Arrive(1000);
    q.Arrive(1017);
    q.Arrive(1040);
    q.Arrive(1040);
    q.Play(1050, 5); // frame 0 due; 10 ms left until frame 2 should be reached
    EXPECT_EQ(q.queue.FramesApplied(), 1u);
    ASSERT_EQ(q.calls.size(), 2u);
    EXPECT_EQ(q.calls[0], std::make_pair(0u, 1.0f));
    EXPECT_EQ(q.calls[1].first, 1u);
    EXPECT_NEAR(q.calls[1].second, 0.5f, 1e-5f);
}

// ---- Server and client together -------------------------------------------------------------

// How the client's frames fall: a frame takes `periodMs` ms plus 0..jitterMs, every `stallEvery`-th
// one 100 ms more (0: never), and messages take `latencyMs` from the server to the client. The
// seed is the match's and the jitter's.
struct ClientTiming {
    uint32_t seed;
    int periodMs;
    int jitterMs;
    int latencyMs;
    int stallEvery = 0;
};

std::ostream& operator<<(std::ostream& os, const ClientTiming& t)
{
    return os << "seed " << t.seed << ", frames of " << t.periodMs << "+" << t.jitterMs << " ms, latency "
              << t.latencyMs << " ms, a stall every " << t.stallEvery << " frames";
}

// Lines of the client's streams about a unit it does not have.
int UnknownObjectLines(const std::string& text)
{
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        count += line.find("does not exist") != std::string::npos || line.find("unknown object") != std::string::npos;
    return count;
}

// The match state on the game's archives, over a loopback connection (it plays only while
// connected), with a clock the test sets.
class MatchPlayback : public ::testing::TestWithParam<ClientTiming> {
protected:
    std::ostringstream serverLog, netOut, netErr, out, err;
    Testing::EnetTestServer link;
    Testing::FakeHandler handler;
    AssetManager assets;
    int64_t now = 0;

    void SetUp() override
    {
        ::testing::internal::CaptureStdout();
        for (const char* archive : CLoadingState::kArchives)
            assets.MountArchive(std::string(DRAVO_GAME_DIR) + "/" + archive);
        ::testing::internal::GetCapturedStdout();
        handler.assets = &assets;
    }

    ClientNetworkManager* ConnectedNetwork()
    {
        auto* network = new ClientNetworkManager(netOut, netErr);
        network->Initialize(nullptr);
        network->Connect("127.0.0.1", link.port);
        EXPECT_TRUE(link.PumpUntil([&] { return network->IsConnected() && !link.clients.empty(); },
                                   [&] { network->Update(); }));
        return network;
    }

    // Plays `minutes` of the match; returns the client's standard output and error together.
    std::string Play(const ClientTiming& timing, int minutes)
    {
        Simulation sim(MatchSetup(timing.seed), GameMapPaths(), serverLog);
        Game game(ConnectedNetwork(), &handler, 1280, 720, {[this] { return now; }, nullptr, &out, &err});
        auto receive = [&](const Message& m) { game.Handlers().at(TypeOf(m))(m); };

        UnitIdPacket own;
        own.id = sim.ChampionOfSlot(0);
        Message ownBytes;
        own.Serialize(ownBytes);
        receive(ownBytes);

        // Step k runs at the first whole ms at or after (k - 1) * 50/3 ms, as GameServer runs
        // it; a client frame drains what was sent up to `latencyMs` before it, then updates.
        std::mt19937 jitter(timing.seed);
        int64_t lastUpdate = 0;
        const int steps = minutes * kStepsPerMinute;
        for (int step = 1, frame = 1; step <= steps; ++frame) {
            now = lastUpdate + timing.periodMs + int64_t(jitter() % (timing.jitterMs + 1));
            if (timing.stallEvery && frame % timing.stallEvery == 0)
                now += 100;
            for (; step <= steps && (int64_t(step - 1) * 50 + 2) / 3 + timing.latencyMs <= now; ++step)
                for (const Message& m : sim.Step())
                    receive(m);
            game.Update(float(now - lastUpdate));
            lastUpdate = now;
        }
        return out.str() + err.str();
    }
};

// Minutes of a match at each timing: not one line about a unit the client does not have.
TEST_P(MatchPlayback, ClientNeverHearsOfAUnitItDoesNotHave)
{
    const std::string text = Play(GetParam(), 3);
    EXPECT_EQ(UnknownObjectLines(text), 0) << text.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Timings, MatchPlayback,
                         ::testing::Values(ClientTiming{1, 16, 1, 1}, ClientTiming{2, 16, 2, 0},
                                           ClientTiming{3, 7, 1, 1}, ClientTiming{4, 33, 0, 1},
                                           ClientTiming{5, 12, 12, 3}, ClientTiming{6, 16, 1, 1, 30}));

} // namespace
} // namespace Dravo
