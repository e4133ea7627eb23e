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
#include "support/GameArchives.h"
#include "support/PacketBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

using Testing::Read;
using Testing::TypeOf;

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
    Testing::MountGameArchives(assets, {"Maps/Map1.pak"});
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

// Empty plays: client frames after playback started in which it had no server frame to play.
// A steady stream never leaves one, whatever the client's frame rate; markers held up on the way
// (all arrive together when the hold ends) leave one per client frame from the moment the
// newest frame has been reached until they come.
TEST(FramePlayback, EmptyPlaysCountClientFramesWithNothingLeftToPlay)
{
    struct Case {
        const char* name;
        int clientMs;     // client frame time
        int heldFrom;     // markers sent from this ms ...
        int heldTo;       // ... to this ms arrive at this ms (equal: none held)
        uint64_t empty;   // client frames with nothing to play
    } cases[] = {
        {"steady, client frames as long as server frames", 16, 0, 0, 0},
        {"steady, fast client", 7, 0, 0, 0},
        {"steady, slow client", 33, 0, 0, 0},
        // The last marker before the hold arrives with the client frame at 990 and is reached at
        // 990 + 110/3 ms: the client frames at 1030, 1040, ... 1190 stand still.
        {"200 ms held, client every 10 ms", 10, 1000, 1200, 17},
    };
    for (const Case& c : cases) {
        TaggedQueue q;
        int64_t now = 0;
        int step = 0; // markers go out at (step * 50 + 2) / 3 ms, as the server sends them
        auto due = [&] {
            const int sent = (step * 50 + 2) / 3;
            return sent >= c.heldFrom && sent < c.heldTo ? c.heldTo : sent;
        };
        EXPECT_EQ(q.queue.PlaybackStart(), -1) << c.name;
        while (now < 2000) {
            now += c.clientMs;
            for (; due() <= now; ++step)
                q.Arrive(now);
            q.Play(now, float(c.clientMs));
        }
        EXPECT_EQ(q.queue.EmptyPlays(), c.empty) << c.name;
        EXPECT_GT(q.queue.PlaybackStart(), 0) << c.name;
        EXPECT_LT(q.queue.PlaybackStart(), 100) << c.name;
    }
}

// The hold-back under a link that delays each marker 80 ms plus up to ± jitterMs, in order (the
// channel is reliable): steady links and a client's own unevenness or stalls hold nothing back,
// as before; jitter holds back a few frames, which leaves (almost) no client frame without a
// frame to play; once the jitter has stopped for a while, nothing is held back again. Whatever
// the hold, each frame is applied in full once and in order, and the approach only moves toward
// the next frame not yet applied in full.
TEST(FramePlayback, HoldBackFollowsTheJitterOfMarkers)
{
    struct Case {
        const char* name;
        int clientMs; // client frame time, plus 0..clientJitterMs
        int clientJitterMs;
        int stallEvery; // every n-th client frame takes 100 ms more (0: never)
        int jitterMs;   // of the link, for the first jitterForMs of the minute
        int jitterForMs;
        int holdLow, holdHigh; // HoldFrames() while there is jitter, after its first second
        uint64_t maxEmpty;     // client frames with nothing to play in the minute
    } cases[] = {
        {"steady link", 16, 1, 0, 0, 0, 0, 0, 0},
        {"steady link, fast client", 7, 1, 0, 0, 0, 0, 0, 0},
        {"steady link, slow uneven client", 40, 40, 0, 0, 0, 0, 0, 0},
        {"steady link, client stalls now and then", 16, 2, 40, 0, 0, 0, 0, 0},
        // 2 ms of spread are ridden out; 40 ms need 3 frames of 50/3 ms, 80 ms need 5. Before
        // the first late marker nothing is held back.
        {"jitter of 1 ms", 16, 1, 0, 1, 60000, 0, 0, 0},
        {"jitter of 20 ms", 16, 1, 0, 20, 60000, 2, 3, 1},
        {"jitter of 20 ms, fast client", 7, 1, 0, 20, 60000, 2, 3, 1},
        {"jitter of 40 ms, slow client", 33, 0, 0, 40, 60000, 4, 5, 1},
        {"jitter of 20 ms for 20 s", 16, 1, 0, 20, 20000, 2, 3, 1},
    };
    for (const Case& c : cases) {
        std::mt19937 random(11);
        // Markers go out at (step * 50 + 2) / 3 ms, as the server sends them, and arrive in order.
        std::vector<int64_t> arrivals;
        for (int step = 0, last = 0; step < 3600; ++step) {
            const int sent = (step * 50 + 2) / 3;
            const int jitter = sent < c.jitterForMs ? int(random() % (2 * c.jitterMs + 1)) - c.jitterMs : 0;
            last = std::max(last, sent + 80 + jitter);
            arrivals.push_back(last);
        }
        TaggedQueue q;
        int64_t now = 0;
        int holdLow = 99, holdHigh = 0;
        size_t next = 0;
        for (int frame = 1; now < 60000; ++frame) {
            const int64_t dt = c.clientMs + int64_t(random() % (c.clientJitterMs + 1)) +
                               (c.stallEvery && frame % c.stallEvery == 0 ? 100 : 0);
            now += dt;
            for (; next < arrivals.size() && arrivals[next] <= now; ++next)
                q.Arrive(now);
            q.Play(now, float(dt));
            if (now > 1100 && now < c.jitterForMs) {
                holdLow = std::min(holdLow, q.queue.HoldFrames());
                holdHigh = std::max(holdHigh, q.queue.HoldFrames());
            }
            if (c.jitterForMs == 0)
                ASSERT_EQ(q.queue.HoldFrames(), 0) << c.name << " at " << now;
        }
        if (c.jitterForMs > 0) {
            EXPECT_GE(holdLow, c.holdLow) << c.name;
            EXPECT_LE(holdHigh, c.holdHigh) << c.name;
        }
        if (c.jitterForMs < 50000) // the last late marker has left the window
            EXPECT_EQ(q.queue.HoldFrames(), 0) << c.name;
        EXPECT_LE(q.queue.EmptyPlays(), c.maxEmpty) << c.name;
        EXPECT_GT(q.queue.FramesApplied(), 3500u) << c.name;

        uint32_t inFull = 0;
        for (const auto& [frame, alpha] : q.calls) {
            ASSERT_EQ(frame, inFull) << c.name << ": frame " << frame << " with " << inFull << " applied in full";
            inFull += alpha >= 1.0f;
        }
    }
}

// The hold-back measures lateness against the rate the markers actually come at: a server whose
// steps are a little shorter or longer than 50/3 ms sends a steady stream, not a jittery one.
// At each step period, over a link that delays each marker 80 ms plus up to ± jitterMs (in
// order), at most one frame more is held back than the same link and client hold back at
// exactly 60 steps a second, and jitter is still held back.
TEST(FramePlayback, HoldBackMeasuresAgainstTheRateMarkersComeAt)
{
    struct Link {
        const char* name;
        int jitterMs;
        int clientMs; // client frame time, plus 0..clientJitterMs
        int clientJitterMs;
    } links[] = {
        {"steady link", 0, 16, 1},
        {"steady link, fast client", 0, 7, 1},
        {"steady link, slow uneven client", 0, 33, 10},
        {"jitter of 10 ms", 10, 16, 1},
        {"jitter of 20 ms", 20, 16, 1},
        {"jitter of 20 ms, fast client", 20, 7, 1},
        {"jitter of 40 ms, slow client", 40, 33, 0},
    };
    struct Held {
        int most = 0;        // HoldFrames() at its highest
        uint64_t empty = 0;  // client frames with nothing to play, after the first second (the
                             // hold learns the jitter from the late markers it has seen)
    };
    // Half a minute of markers sent at the first whole ms at or after each multiple of periodMs.
    const auto play = [](double periodMs, const Link& link) {
        std::mt19937 random(5);
        std::vector<int64_t> arrivals;
        for (int step = 0, last = 0; step < int(30000 / periodMs); ++step) {
            const int sent = int(std::ceil(step * periodMs - 1e-9));
            const int jitter = link.jitterMs ? int(random() % (2 * link.jitterMs + 1)) - link.jitterMs : 0;
            last = std::max(last, sent + 80 + jitter);
            arrivals.push_back(last);
        }
        TaggedQueue q;
        Held held;
        int64_t now = 0;
        for (size_t next = 0; next < arrivals.size();) {
            const int64_t dt = link.clientMs + int64_t(random() % (link.clientJitterMs + 1));
            now += dt;
            for (; next < arrivals.size() && arrivals[next] <= now; ++next)
                q.Arrive(now);
            const uint64_t empty = q.queue.EmptyPlays();
            q.Play(now, float(dt));
            held.most = std::max(held.most, q.queue.HoldFrames());
            if (now > 1000)
                held.empty += q.queue.EmptyPlays() - empty;
        }
        uint32_t inFull = 0;
        for (const auto& [frame, alpha] : q.calls) {
            EXPECT_EQ(frame, inFull) << link.name << " at " << periodMs << " ms a step: frame " << frame << " with "
                                     << inFull << " applied in full";
            if (frame != inFull)
                break;
            inFull += alpha >= 1.0f;
        }
        return held;
    };
    for (const Link& link : links) {
        const Held atSixty = play(50.0 / 3.0, link);
        for (const double periodMs : {16.0, 16.5, 50.0 / 3.0, 17.5}) {
            const Held held = play(periodMs, link);
            EXPECT_LE(held.most, atSixty.most + 1) << link.name << " at " << periodMs << " ms a step";
            EXPECT_LE(held.empty, atSixty.empty + 1) << link.name << " at " << periodMs << " ms a step";
            if (link.jitterMs >= 20) {
                EXPECT_GE(held.most, 2) << link.name << " at " << periodMs << " ms a step: jitter is held back";
            }
        }
    }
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
    int team = -1; // -1: the view that sees everything; 0 or 1: an original client of that team under fog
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
        Testing::MountGameArchives(assets, CLoadingState::kArchives);
        handler.assets = &assets;
    }

    std::unique_ptr<ClientNetworkManager> ConnectedNetwork()
    {
        auto network = std::make_unique<ClientNetworkManager>(netOut, netErr);
        network->Initialize(nullptr);
        network->Connect("127.0.0.1", link.port);
        EXPECT_TRUE(link.PumpUntil([&] { return network->IsConnected() && !link.clients.empty(); },
                                   [&] { network->Update(); }));
        return network;
    }

    // Plays `minutes` of the match; returns the client's standard output and error together.
    // With `atEnd`, the server then closes the last step's frame with an empty one (as it does
    // when a match ends), the client plays on until that step is applied in full, and `atEnd`
    // sees both sides.
    std::string Play(const ClientTiming& timing, int minutes,
                     const std::function<void(const Simulation&, const Game&)>& atEnd = {})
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
            for (; step <= steps && (int64_t(step - 1) * 50 + 2) / 3 + timing.latencyMs <= now; ++step) {
                const std::vector<Message>& whole = sim.Step();
                if (timing.team < 0) {
                    for (const Message& m : whole)
                        receive(m);
                    continue;
                }
                // What the server sends a client of the team that never said Hello.
                const auto& view = sim.TeamMessages(timing.team);
                for (const auto* list : {&view.main, &view.hiddenPlain, &view.tail})
                    for (const Message& m : *list)
                        receive(m);
            }
            game.Update(float(now - lastUpdate));
            lastUpdate = now;
        }
        if (atEnd) {
            Message marker;
            HeaderOnlyPacket(PacketType::FrameMarker).Serialize(marker);
            receive(marker);
            for (int frame = 0; frame < 3; ++frame) {
                now += 20;
                game.Update(20.0f);
            }
            EXPECT_GE(game.FramesApplied(), uint64_t(steps));
            atEnd(sim, game);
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

const char* ClipName(Server::ShownClip clip)
{
    switch (clip) {
    case Server::ShownClip::Idle: return "idle";
    case Server::ShownClip::Run: return "run";
    case Server::ShownClip::Attack: return "attack1";
    default: return "";
    }
}

// After minutes of a match at each timing the client's scene is the server's match: the same
// units, each where it stands, with its health, playing the clip the server counts on (it sends
// a move, idle or attack only when that clip is not already playing).
TEST_P(MatchPlayback, ClientSceneEndsAsTheServersMatch)
{
    Play(GetParam(), 3, [](const Simulation& sim, const Game& game) {
        std::map<uint64_t, const GameObject*> shown;
        for (const auto& [id, unit] : game.Units())
            shown[id] = unit.get();
        std::vector<std::string> faults;
        size_t living = 0;
        for (const auto& [id, unit] : sim.Units()) {
            const auto found = shown.find(id);
            const std::string name = "unit " + std::to_string(id) + " (" + KindName(unit.kind) + ")";
            if (!unit.alive || found == shown.end()) {
                if (unit.alive != (found != shown.end()))
                    faults.push_back(name + (unit.alive ? " missing" : " shown while dead"));
                continue;
            }
            ++living;
            const GameObject& object = *found->second;
            if (std::abs(object.position[0] - unit.position.x) > 0.01f ||
                std::abs(object.position[2] - unit.position.z) > 0.01f)
                faults.push_back(name + " shown away from where it stands");
            if (unit.kind != UnitKind::Missile &&
                (object.health != uint32_t(unit.health) || object.maxHealth != uint32_t(unit.maxHealth)))
                faults.push_back(name + " shown with other health");
            if (object.animation.name != ClipName(sim.ClipShown(id)))
                faults.push_back(name + " plays <" + object.animation.name + ">, the server counts on <" +
                                 ClipName(sim.ClipShown(id)) + ">");
        }
        EXPECT_EQ(shown.size(), living);
        EXPECT_GT(living, 20u);
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    });
}

INSTANTIATE_TEST_SUITE_P(Timings, MatchPlayback,
                         ::testing::Values(ClientTiming{1, 16, 1, 1}, ClientTiming{2, 16, 2, 0},
                                           ClientTiming{3, 7, 1, 1}, ClientTiming{4, 33, 0, 1},
                                           ClientTiming{5, 12, 12, 3}, ClientTiming{6, 16, 1, 1, 30}));

// An original client under fog is told a Despawn when an enemy leaves sight and a Spawn of the
// same unit when it is seen again, often a frame or two later. A client frame that plays both
// (two server frames a frame at 30 fps, or a burst after a late packet) must bring the unit back,
// not refuse the spawn of a unit still on its way out and then lose it.
class FogPlayback : public MatchPlayback {};

TEST_P(FogPlayback, OriginalClientNeverLosesAUnitHiddenAndSeenAgain)
{
    const std::string text = Play(GetParam(), 3);
    EXPECT_EQ(UnknownObjectLines(text), 0) << text.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Timings, FogPlayback,
                         ::testing::Values(ClientTiming{7, 33, 0, 1, 0, 0}, ClientTiming{8, 16, 1, 1, 20, 1}));

} // namespace
} // namespace Dravo
