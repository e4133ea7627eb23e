// The match's playback of server frames, against a clock the test sets: frames played one
// behind, what waits for its frame, messages taken from the connection, the playback line, and
// the match on the game's own archives.
#include "match/Game.h"
#include "match/ParticleSystem.h"
#include "states/CLoadingState.h"
#include "support/GameArchives.h"
#include "support/MatchFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;
using GameTest = MatchTest;
using ConnectedGameTest = ConnectedMatchTest;

TEST_F(GameTest, FramesEvery50Over3MsPlayOneFrameBehind)
{
    Frame(1000, {SpawnBytes(1, 2, 0, 0, 0, 0), UnitStateBytes<UnitMovePacket>(1, 10, 0, 0, 0)});
    Frame(1017, {UnitStateBytes<UnitMovePacket>(1, 20, 0, 0, 0)});
    Frame(1033, {UnitStateBytes<UnitMovePacket>(1, 30, 0, 0, 0)});
    Frame(1050, {UnitStateBytes<UnitMovePacket>(1, 40, 0, 0, 0)});

    // A large dt moves all the way to the interpolated frame.
    struct Step {
        int64_t now;
        uint64_t applied;
        float x;
    } steps[] = {
        {1051, 2, 20}, // frames 0 and 1 in full; interpolation toward the third-newest
        {1060, 2, 30}, // toward the second-newest
        {1071, 3, 40}, // frame 2 in full; toward the newest
    };
    for (const Step& s : steps) {
        now = s.now;
        game->Update(1000);
        EXPECT_EQ(game->FramesApplied(), s.applied) << s.now;
        EXPECT_EQ(Unit(1).position[0], s.x) << s.now;
    }
    EXPECT_EQ(Unit(1).animation.name, "run");
}

TEST_F(GameTest, HalfAlphaMovesHalfWayWhileDespawnStatsCooldownAndEffectsWait)
{
    Receive(IdBytes<UnitIdPacket>(10));
    Frame(1000, {SpawnBytes(10, 2, 0, 0, 0, 0), SpawnBytes(20, 4, 1, 500, 0, 0)});
    Frame(1017, {UnitStateBytes<UnitMovePacket>(10, 100, 0, 0, 90), StatsBytes(10, 7, 10), CooldownBytes(10, 0, 500, 1000),
                 ParticleBytes(20, 5, 5, "Effects/test\\burst.pts"), IdBytes<DespawnPacket>(20),
                 IdBytes<UnitAttackPacket>(10), UnitStateBytes<UnitIdlePacket>(99, 0, 0, 0, 0), StatsBytes(99, 1, 1),
                 CooldownBytes(10, 7, 1, 1)});

    // 24 ms after the newest marker, 110/3 - 24 ms remain until it is due; dt is half of that.
    now = 1041;
    const float f = static_cast<float>(110.0 / 3.0 - 24.0);
    game->Update(f / 2.0f);
    EXPECT_EQ(game->FramesApplied(), 1u);
    EXPECT_EQ(Unit(10).position[0], 50.0f);
    EXPECT_EQ(Unit(10).rotation[1], 90.0f);
    EXPECT_EQ(Unit(10).animation.name, "run");
    EXPECT_EQ(Unit(10).health, 50u);
    EXPECT_EQ(game->CooldownLeft()[0], -1);
    EXPECT_EQ(SceneSize(*game), 2u); // no effect yet, unit 20 still there
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Received idle command for object that does not exist!\n");

    Frame(1050);
    Frame(1067);
    now = 1085;
    game->Update(0);
    EXPECT_EQ(game->FramesApplied(), 3u);
    EXPECT_EQ(Unit(10).position[0], 100.0f);
    EXPECT_EQ(Unit(10).animation.name, "attack1");
    EXPECT_EQ(Unit(10).health, 7u);
    EXPECT_EQ(Unit(10).maxHealth, 10u);
    EXPECT_EQ(game->CooldownLeft()[0], 500);
    EXPECT_FALSE(game->Units().contains(20));
    // The effect joined unit 20 under key 1 (one frame applied at the time) and holds the
    // unit's last position now that the unit is gone.
    const ParticleSystem* effect = game->Effects().at(1).get();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->attachedUnit, nullptr);
    EXPECT_EQ(effect->position[0], 500.0f);
    EXPECT_TRUE(effect->emitters[0]->buffersReady);
    EXPECT_EQ(out.str(), "WARNING: received stats message for unknown object\n");
    EXPECT_THAT(err.str(), ::testing::HasSubstr("Dropped cooldown message for ability slot 7"));
}

TEST_F(GameTest, BurstOfLateFramesIsAppliedInOrderOnce)
{
    for (int k = 0; k < 10; ++k)
        Frame(1000 + 17 * k, {ParticleBytes(0, static_cast<float>(k), 0, "Effects/test\\burst.pts")});
    now = 3000;
    game->Update(0);
    game->Update(0);
    // The newest frame is overdue: it waits (alpha 0) for the next marker.
    EXPECT_EQ(game->FramesApplied(), 9u);
    ASSERT_EQ(SceneSize(*game), 9u);
    for (const auto& [key, object] : game->Effects())
        EXPECT_EQ(object->position[0], static_cast<float>(key));
}

TEST_F(GameTest, UnitMessageBeforeAnyFrameMarkerIsAnError)
{
    try {
        Receive(UnitStateBytes<UnitMovePacket>(1, 0, 0, 0, 0));
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector subscript");
    }
}

TEST_F(ConnectedGameTest, EveryPendingServerMessageIsTakenInOneUpdate)
{
    for (const Bytes& b : {FrameMarker(), SpawnBytes(7, 4, 0, 1, 0, 1), FrameMarker(),
                           UnitStateBytes<UnitMovePacket>(7, 3, 0, 3, 0)})
        server.Send(RawPacket(b));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    game->Update(0);
    EXPECT_EQ(game->FrameCount(), 2u);

    now += 30; // the spawn in full; 6.7 ms left for the newest frame's move, reached in a 16 ms update
    game->Update(16);
    EXPECT_EQ(game->FramesApplied(), 1u);
    EXPECT_EQ(Unit(7).position[0], 3.0f);
    EXPECT_EQ(Unit(7).animation.name, "run");
}

// The playback line: once, when the match ends (no frames follow, so later client frames do not
// count), or when the player leaves before that; nothing when playback never started.
TEST_F(GameTest, PlaybackLineOnceAtTheMatchEndOrWhenLeaving)
{
    MatchEndPacket end;
    end.winningTeam = 0;
    const auto lines = [&] {
        std::vector<std::string> found;
        std::istringstream text(out.str());
        for (std::string line; std::getline(text, line);)
            if (line.rfind("Playback: ", 0) == 0)
                found.push_back(line);
        return found;
    };
    const struct {
        const char* name;
        bool ends;   // the match end comes with the second marker
        int markers; // sent at 1000 + (k * 50 + 2) / 3 ms as the server does, taken by updates every 10 ms
        std::vector<std::string> expected;
    } cases[] = {
        // Playback starts at 1020. The newest marker comes at 1150 and is reached by
        // 1150 + 110/3 ms: the updates from 1190 to 1400 have nothing to play.
        {"leaves mid-match", false, 10, {"Playback: 22 of 39 frames empty in 0.4 s of match, 9 server frames played, 1 frames behind"}},
        // The end, in frame 1, is reached in full at 1050: the line comes then.
        {"the match ends", true, 10, {"Playback: 0 of 4 frames empty in 0.0 s of match, 1 server frames played, 1 frames behind"}},
        {"never played", false, 0, {}},
    };
    for (const auto& c : cases) {
        out.str("");
        game = std::make_unique<Game>(Network(), &handler, 1280, 720, Services());
        int k = 0;
        for (now = 1000; now <= 1400; now += 10) {
            for (; k < c.markers && 1000 + (k * 50 + 2) / 3 <= now; ++k) {
                Receive(FrameMarker());
                if (c.ends && k == 1)
                    Receive(BytesOf(end));
            }
            game->Update(10);
        }
        EXPECT_EQ(lines().size(), c.ends ? 1u : 0u) << c.name;
        game.reset();
        EXPECT_EQ(lines(), c.expected) << c.name;
    }
}

TEST_F(GameTest, WithoutAConnectionOnlyConnectingIsShown)
{
    Game offline(std::make_unique<ClientNetworkManager>(netOut, netErr), &handler, 1280, 720, Services());
    offline.OnMouseDown(2);
    offline.Update(16);
    const auto& d = handler.Draw(offline);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_THAT(d[0], IsDraw(K::Text, 0, 0, 100, 100));
    EXPECT_EQ(d[0].text, "Connecting");
    EXPECT_EQ(SceneSize(offline), 0u);
    EXPECT_EQ(offline.Navigation().Triangles().size(), 1u);
}

TEST_F(GameTest, RunsOnTheGameArchives)
{
    AssetManager gameAssets;
    MountGameArchives(gameAssets, CLoadingState::kArchives);
    handler.assets = &gameAssets;

    Game match(Network(), &handler, 1280, 720, Services());
    EXPECT_GT(match.Navigation().Triangles().size(), 100u);
    const auto& cells = match.NavigationGrid().cells;
    EXPECT_GT(std::count_if(cells.begin(), cells.end(), [](const NavNode& n) { return n.walkable; }), 100);

    for (const char* effect : {"UI/MoveTo\\move_to.pts", "Persons/ChessPerson\\blast.pts",
                               "Persons/ChessPerson\\spark.pts", "Persons/ChessPerson\\hit.pts",
                               "Persons/ChessPerson\\death.pts"}) {
        const auto system = LoadParticleSystem(effect, gameAssets);
        EXPECT_FALSE(system->emitters.empty()) << effect;
        for (const auto& emitter : system->emitters)
            EXPECT_GT(emitter->maxParticles, 0) << effect;
    }

    match.OnMouseMove(640, 360);
    match.OnMouseDown(2);
    match.Update(16);
    ASSERT_EQ(SceneSize(match), 1u);
    EXPECT_EQ(match.Effects().size(), 1u); // the move marker
}

} // namespace
} // namespace Dravo
