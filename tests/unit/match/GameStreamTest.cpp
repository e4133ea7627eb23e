// The match against a server that streams unit states: snapshots interpolated on a server-step
// clock held back behind the newest, lost, late, repeated and missing snapshots, reliable frames
// at their step, the acknowledgements, the playback lines, and a replay of such a match.
#include "match/Game.h"
#include "unit/match/RecordedReplay.h"
#include "match/ReplayViewer.h"
#include "support/MatchFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;

// When the server sends step s: 60 steps a second from 1000 ms.
int64_t SentAt(uint32_t s)
{
    return 1000 + (static_cast<int64_t>(s) * 50 + 2) / 3;
}

struct Delivery {
    int64_t at;
    Bytes bytes;
};

// Unit 1 spawns at step 1 and then runs along x at `speed` a step (x = speed * step); the
// snapshots (every 2nd step) also name unit 77, which never spawned.
class StreamMatch : public MatchTest {
protected:
    StreamMatch() { serverFeatures = Features::Stream; }

    std::vector<Delivery> pending;
    // Unit 1's x after each client frame once playback started, with the playback step.
    struct Seen {
        double step;
        float x;
    };
    std::vector<Seen> seen;

    void Deliver(int64_t at, Bytes bytes) { pending.push_back({at, std::move(bytes)}); }

    void SpawnAtStepOne()
    {
        Deliver(SentAt(1), StepMarker(1));
        Deliver(SentAt(1), SpawnBytes(1, 2, 0, 0, 0, 0));
    }

    // Snapshots of steps `from` to `to` (even ones), each sent on time plus `late(s)` ms, except
    // those in `lost`.
    void Stream(uint32_t from, uint32_t to, float speed, const std::set<uint32_t>& lost = {},
                const std::function<int64_t(uint32_t)>& late = {})
    {
        for (uint32_t s = from; s <= to; s += 2) {
            if (lost.contains(s))
                continue;
            Deliver(SentAt(s) + (late ? late(s) : 0),
                    SnapshotBytes(s, {StreamUnit(1, speed * static_cast<float>(s), 0, 90), StreamUnit(77, 5, 5)}));
        }
    }

    // Client frames every 16 ms from 1000 ms (or on from the last Run) up to `until`: each first
    // takes the packets that have arrived, in the order they arrived, then updates the match.
    // Every delivery is given before the first Run.
    void Run(int64_t until)
    {
        if (clientNow == 1000)
            std::stable_sort(pending.begin(), pending.end(),
                             [](const Delivery& a, const Delivery& b) { return a.at < b.at; });
        for (; clientNow <= until; clientNow += 16) {
            now = clientNow;
            for (; delivered < pending.size() && pending[delivered].at <= now; ++delivered)
                Receive(pending[delivered].bytes);
            game->Update(16.0f);
            if (game->Stream().PlaybackStart() >= 0 && game->Units().contains(1))
                seen.push_back({game->Stream().PlaybackStep(), Unit(1).position[0]});
        }
    }

    // A fresh match for the next case of a table.
    void Restart()
    {
        game = std::make_unique<Game>(Network(), &handler, 1280, 720, Services());
        pending.clear();
        seen.clear();
        err.str("");
        delivered = 0;
        clientNow = 1000;
    }

    size_t delivered = 0;
    int64_t clientNow = 1000;
};

// Interpolated between the snapshots around the playback step, which runs four steps (two
// snapshots) behind the newest on a steady link: a snapshot lost now and then, a repeated or
// overtaken one, and units the scene does not have change nothing of that, and write nothing.
TEST_F(StreamMatch, UnitsFollowTheSnapshotsInterpolatedWithoutAnEmptyFrame)
{
    const struct {
        const char* name;
        std::set<uint32_t> lost;
        bool stale; // a repeated snapshot and an overtaken one, both naming x = 9999, come too
    } cases[] = {
        {"every snapshot", {}, false},
        {"single ones lost", {20, 30, 40, 52}, false},
        {"repeated and overtaken", {}, true},
    };
    for (const auto& c : cases) {
        Restart();
        SpawnAtStepOne();
        Stream(2, 60, 5.0f, c.lost);
        if (c.stale) {
            Deliver(SentAt(24) + 1, SnapshotBytes(24, {StreamUnit(1, 9999, 0)}));
            Deliver(SentAt(30) + 1, SnapshotBytes(26, {StreamUnit(1, 9999, 0)}));
        }
        Run(SentAt(60));
        ASSERT_GT(seen.size(), 40u) << c.name;
        for (const Seen& s : seen)
            ASSERT_NEAR(s.x, 5.0 * s.step, 0.01) << c.name << " at step " << s.step;
        EXPECT_EQ(game->EmptyPlaybackFrames(), 0u) << c.name;
        EXPECT_EQ(game->Stream().HoldSteps(), 4) << c.name;
        EXPECT_NEAR(seen.back().step, 56.0, 1.0) << c.name;
        EXPECT_FLOAT_EQ(Unit(1).rotation[1], 90.0f) << c.name;
        EXPECT_EQ(Unit(1).animation.name, "run") << c.name;
        EXPECT_FALSE(game->Units().contains(77)) << c.name;
        EXPECT_EQ(err.str(), "") << c.name;
    }
}

// The clock at the top counts the server steps played, as it does the frames of a server without
// the stream: a player who rejoins a match sees its time, not the time since it came back.
TEST_F(StreamMatch, TheClockShowsTheServerStepsPlayed)
{
    SpawnAtStepOne();
    Stream(2, 200, 5.0f);
    Run(SentAt(200));
    ASSERT_GT(game->FramesApplied(), 180u);
    const Draw2D* clock = FindDraw(BeforeMinimap(handler.Draw(*game)), K::Text, 590, 10, 100, 20);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->text, "00:03");
}

// Snapshots that come late now and then hold playback back by as much more (capped), so that
// once the hold has grown to it, no client frame runs out of snapshots.
TEST_F(StreamMatch, TheHoldBackGrowsWithTheArrivalJitterUpToItsCap)
{
    const struct {
        const char* name;
        std::function<int64_t(uint32_t)> late;
        int leastHold, mostHold;
    } cases[] = {
        {"steady", {}, 4, 4},
        {"every 10th 30 ms late", [](uint32_t s) { return s % 20 == 10 ? 30 : 0; }, 5, 6},
        {"a second late from step 70", [](uint32_t s) { return s >= 70 ? 1000 : 0; }, 16, 16},
    };
    for (const auto& c : cases) {
        Restart();
        SpawnAtStepOne();
        Stream(2, 200, 5.0f, {}, c.late);
        Run(SentAt(100));
        const uint64_t emptyOnceAdapted = game->EmptyPlaybackFrames();
        Run(SentAt(160));
        EXPECT_GE(game->Stream().HoldSteps(), c.leastHold) << c.name;
        EXPECT_LE(game->Stream().HoldSteps(), c.mostHold) << c.name;
        if (c.leastHold < 16)
            EXPECT_EQ(game->EmptyPlaybackFrames(), emptyOnceAdapted) << c.name;
    }
}

// Past the newest snapshot units go on along their last motion for 100 ms (6 steps), then hold.
TEST_F(StreamMatch, PastTheNewestSnapshotUnitsGoOnBrieflyThenHold)
{
    SpawnAtStepOne();
    Stream(2, 20, 5.0f);
    Run(SentAt(60));
    float most = 0.0f;
    for (const Seen& s : seen) {
        most = std::max(most, s.x);
        if (s.step <= 20.0)
            EXPECT_NEAR(s.x, 5.0 * s.step, 0.01);
    }
    EXPECT_NEAR(most, 5.0f * 26.0f, 0.01);
    EXPECT_NEAR(seen.back().x, 5.0f * 26.0f, 0.01);
    EXPECT_GT(seen.back().step, 40.0);
    EXPECT_GT(game->EmptyPlaybackFrames(), 0u);
}

// A unit seen again after a burst of lost snapshots somewhere other than where it was carried
// on to glides there: never farther in one client frame than two steps of its travel.
TEST_F(StreamMatch, AUnitNeverJumpsFartherThanTwoStepsOfTravelInAFrame)
{
    SpawnAtStepOne();
    Stream(2, 20, 10.0f);
    // It turned back at step 24 (x 240): at step 32 it stands at x 160, then runs back again.
    for (uint32_t s = 32; s <= 60; s += 2)
        Deliver(SentAt(s), SnapshotBytes(s, {StreamUnit(1, 160.0f - 10.0f * static_cast<float>(s - 32), 0)}));
    Run(SentAt(60));
    float largest = 0.0f;
    for (size_t i = 1; i < seen.size(); ++i)
        largest = std::max(largest, std::abs(seen[i].x - seen[i - 1].x));
    EXPECT_LE(largest, 20.0f + 1e-3f);
    EXPECT_GT(largest, 5.0f);
    EXPECT_NEAR(seen.back().x, 160.0f - 10.0f * static_cast<float>(seen.back().step - 32.0), 0.01);
}

// Reliable messages wait for their step and apply in the order they came: a unit spawned and
// removed in one step is gone, an effect starts at its step, and health comes with the stream.
TEST_F(StreamMatch, ReliableFramesApplyAtTheirStepInOrder)
{
    SpawnAtStepOne();
    Deliver(SentAt(9), StepMarker(9));
    Deliver(SentAt(9), SpawnBytes(2, 4, 1, 50, 0, 0));
    Deliver(SentAt(9), IdBytes<DespawnPacket>(2));
    Deliver(SentAt(9), SpawnBytes(3, 4, 1, 70, 0, 0));
    Deliver(SentAt(12), StepMarker(12));
    Deliver(SentAt(12), ParticleBytes(0, 5, 5, "Effects/test\\burst.pts"));
    for (uint32_t s = 2; s <= 30; s += 2)
        Deliver(SentAt(s), SnapshotBytes(s, {StreamUnit(1, 0, 0, 0, StreamClip::Idle, s < 14 ? 100 : 60),
                                               StreamUnit(3, 70, 0, 0, StreamClip::Attack)}));
    for (int64_t until = 1000; until <= SentAt(30); until += 16) {
        Run(until);
        const double step = game->Stream().PlaybackStep();
        EXPECT_FALSE(game->Units().contains(2)) << step;
        EXPECT_EQ(game->Units().contains(3), step >= 9.0) << step;
        EXPECT_EQ(game->Effects().contains(12), step >= 12.0) << step;
        if (game->Units().contains(3))
            EXPECT_EQ(Unit(3).animation.name, "attack1");
    }
    EXPECT_EQ(Unit(1).health, 60u);
    EXPECT_EQ(Unit(1).animation.name, "idle");
    EXPECT_EQ(err.str(), "");
}

// The line the roads read keeps its form, with the steps played; the traffic line follows it.
TEST_F(StreamMatch, PlaybackAndTrafficLinesWhenLeaving)
{
    SpawnAtStepOne();
    Stream(2, 60, 5.0f);
    Run(SentAt(60));
    game.reset();
    EXPECT_THAT(out.str(), testing::ContainsRegex("Playback: 0 of [0-9]+ frames empty in [0-9.]+ s of match, "
                                                  "5[0-9] server frames played, 4 frames behind\n"
                                                  "Traffic: [0-9]+ bytes in [0-9]+ packets received in [0-9.]+ s of match, snapshots: 29 decoded, 0 stale, 0 without their base, 0 malformed\n"));
}

// Each snapshot decoded is acknowledged unreliably on channel 1; a repeated one is not.
class StreamAckTest : public ConnectedMatchTest {
protected:
    StreamAckTest() { serverFeatures = Features::Stream; }
};

TEST_F(StreamAckTest, DecodedSnapshotsAreAcknowledgedOnTheStreamChannel)
{
    const StateSnapshot second{2, {StreamUnit(1, 0, 0)}};
    Receive(SnapshotBytes(2, second.units));
    Receive(SnapshotBytes(2, second.units));
    Receive(SnapshotBytes(4, {StreamUnit(1, 10, 0)}, &second));
    game->Update(0);
    ASSERT_TRUE(server.PumpUntil([&] { return server.received.size() >= 2; }, [&] { game->Update(0); }));
    ASSERT_EQ(server.received.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(TypeOf(server.received[i]), StreamAckCmd::kType);
        EXPECT_EQ(Read<StreamAckCmd>(server.received[i]).sequence, 2u + 2u * i);
        EXPECT_EQ(server.receivedChannels[i], 1);
        EXPECT_FALSE(server.receivedReliable[i]);
    }
}

// A recorded stream match plays back through the same playback to the same scene, and the
// replay acknowledges nothing.
TEST_F(StreamMatch, AReplayOfAStreamMatchPlaysToTheSameScene)
{
    std::vector<uint8_t> records;
    GameServices services = RecordingInto(Services(), records);
    now = 1000;
    game = std::make_unique<Game>(Network(), &handler, 1280, 720, std::move(services));
    SpawnAtStepOne();
    Deliver(SentAt(9), StepMarker(9));
    Deliver(SentAt(9), SpawnBytes(3, 4, 1, 70, 0, 0));
    for (uint32_t s = 2; s <= 40; s += 2)
        Deliver(SentAt(s), SnapshotBytes(s, {StreamUnit(1, 5.0f * static_cast<float>(s), 0, 45),
                                               StreamUnit(3, 70, -3.0f * static_cast<float>(s), 0, StreamClip::Idle, 40)}));
    Run(SentAt(40) + 500);
    std::map<uint64_t, std::array<float, 4>> live;
    for (const auto& [id, unit] : game->Units())
        live[id] = {unit->position[0], unit->position[2], unit->rotation[1], static_cast<float>(unit->health)};
    game.reset();

    err.str("");
    const auto viewer = ViewRecorded(&handler, records, "stream.vrp", out, err);
    for (int k = 0; k < 120; ++k)
        viewer->Update(17);
    std::map<uint64_t, std::array<float, 4>> replayed;
    for (const auto& [id, unit] : viewer->Match().Units())
        replayed[id] = {unit->position[0], unit->position[2], unit->rotation[1], static_cast<float>(unit->health)};
    EXPECT_EQ(replayed, live);
    EXPECT_EQ(live.size(), 2u);
    EXPECT_TRUE(viewer->Match().Streamed());
    EXPECT_EQ(err.str(), "");
}

} // namespace
} // namespace Dravo
