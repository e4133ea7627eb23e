// The match's sounds: which scene events request which sound, where, and the listener at the
// camera's ground point.
#include "assets/AssetManager.h"
#include "audio/AudioComponent.h"
#include "audio/ComponentRegistry.h"
#include "audio/SoundEffects.h"
#include "game/ClientContent.h"
#include "match/MatchScene.h"
#include "match/MatchSounds.h"
#include "match/Picking.h"
#include "support/GameArchives.h"
#include "support/MatchAssets.h"
#include "unit/match/SocialBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

namespace Dravo {
namespace {

using namespace Networking;

// A requested sound: its asset and, for positional ones, the ground point.
struct Heard {
    std::string asset;
    std::optional<std::pair<float, float>> at; // x, z

    // Compares the floats exactly, which works because the tests place their events at whole
    // numbers that a float holds without rounding.
    bool operator==(const Heard&) const = default;
};

// GoogleTest finds this operator by argument lookup and uses it to print both lists when an
// EXPECT_EQ fails, for example a sound's asset followed by " at (7, 8)".
std::ostream& operator<<(std::ostream& out, const Heard& heard)
{
    out << heard.asset;
    if (heard.at)
        out << " at (" << heard.at->first << ", " << heard.at->second << ")";
    return out;
}

// The sounds requested of `registry` since the last call, in request order; the requests are
// taken away.
std::vector<Heard> TakeRequests(ComponentRegistry& registry)
{
    ComponentArray<AudioComponent>& components = registry.GetComponentArray<AudioComponent>();
    std::vector<Heard> heard;
    for (Entity entity : components.Entities()) {
        const AudioComponent& c = components.Get(entity);
        EXPECT_TRUE(c.oneShot) << c.asset;
        heard.push_back({c.asset, c.positional ? std::optional(std::pair(c.position[0], c.position[2])) : std::nullopt});
        // Removed only after asset and position are copied out, because c can refer to the
        // component inside the array.
        components.Remove(entity);
    }
    return heard;
}

// The scene reports to SoundEffects, whose requests land as AudioComponents in the registry;
// TakeRequests reads them back there, so the tests check what was asked for and not what is
// played.
class MatchSounds : public testing::Test {
protected:
    void SetUp() override
    {
        Testing::MountGameArchives(assets, {"Persons/ChessPerson.pak"});
        scene.SetOwnUnit(2);
        Spawn(1, 1, 0, 100.0f, 200.0f);  // a tower of team 0
        Spawn(2, 2, 0, -50.0f, 30.0f);   // the own champion, team 0
        Spawn(4, 4, 1, 500.0f, -700.0f); // a minion of team 1
        // Throws away whatever the three spawns requested, so a test starts with nothing pending.
        TakeRequests();
    }
    // The qualification is needed: inside the class this member hides the free function of the
    // same name.
    std::vector<Heard> TakeRequests() { return Dravo::TakeRequests(registry); }

    void Spawn(uint64_t id, uint64_t kind, int32_t team, float x, float z)
    {
        SpawnPacket spawn;
        spawn.unitId = id;
        spawn.kind = kind;
        spawn.team = team;
        spawn.x = x;
        spawn.z = z;
        scene.ApplySpawn(spawn, 1.0f);
    }

    AssetManager assets;
    Testing::RecordingGraphics graphics;
    std::ostringstream out, err;
    // Declaration order matters from here: sounds is built on registry, and scene on sounds and
    // the members above, so they must be constructed before it and outlive it.
    ComponentRegistry registry;
    SoundEffects sounds{registry};
    MatchScene scene{assets, &graphics, &sounds, out, err};
};

// The cases share one scene and run in table order, so units, health and champion kinds carry over
// from one to the next. Moving a case can change what a later one should hear.
TEST_F(MatchSounds, SceneEventsRequestTheirSoundsWhereTheyHappen)
{
    const std::string chess = "Persons/ChessPerson\\";
    // With a unit id the sound is expected at that unit: the blast on unit 4 passes 0, 0 and is
    // heard at 500, -700. With id 0 the packet's own point counts, as for the spark at 40, -60.
    auto effect = [&](uint32_t unit, float x, float z, const std::string& file) {
        PlayParticlePacket packet;
        packet.unitId = unit;
        packet.x = x;
        packet.z = z;
        packet.path = chess + file;
        scene.ApplyEffect(packet, 1.0f);
    };
    auto attack = [&](uint64_t id) {
        UnitAttackPacket packet;
        packet.id = id;
        scene.ApplyAttack(packet, 1.0f);
    };
    // Only a drop from health already stated by the server is heard. Unit 2 goes to 20 (first
    // statement, silent), up to 600 (silent), then down to 550, which requests the hit sound.
    auto stats = [&](uint32_t id, uint32_t health) {
        UnitStatsPacket packet;
        packet.unitId = id;
        packet.health = health;
        packet.maxHealth = 600;
        scene.ApplyStats(packet, 1.0f);
    };
    auto kill = [&](const Testing::Bytes& bytes) { scene.ApplyKillFeed(Testing::Read<KillFeedPacket>(bytes), 1.0f); };
    using XZ = std::pair<float, float>;
    const struct {
        const char* event;
        std::function<void()> apply;
        std::vector<Heard> expected;
    } cases[] = {
        {"missile spawned", [&] { Spawn(9, 3, 0, 110.0f, 190.0f); }, {{Sounds::kMissileLaunch, XZ{110.0f, 190.0f}}}},
        {"minion spawned", [&] { Spawn(10, 4, 0, 0.0f, 0.0f); }, {}},
        {"tower attacks", [&] { attack(1); }, {{Sounds::kTowerShot, XZ{100.0f, 200.0f}}}},
        {"champion attacks", [&] { attack(2); }, {{Sounds::kSwordSwing, XZ{-50.0f, 30.0f}}}},
        {"attack by nobody", [&] { attack(77); }, {}},
        {"first stats, below the prefab's health", [&] { stats(2, 20); }, {}},
        {"health regained", [&] { stats(2, 600); }, {}},
        {"health lost", [&] { stats(2, 550); }, {{Sounds::kHit, XZ{-50.0f, 30.0f}}}},
        {"blast on a unit", [&] { effect(4, 0.0f, 0.0f, "blast.pts"); }, {{Sounds::kBlast, XZ{500.0f, -700.0f}}}},
        {"spark at a point", [&] { effect(0, 40.0f, -60.0f, "spark.pts"); }, {{Sounds::kCast, XZ{40.0f, -60.0f}}}},
        {"death", [&] { effect(4, 0.0f, 0.0f, "death.pts"); }, {{Sounds::kDeath, XZ{500.0f, -700.0f}}}},
        {"missile lands (heard as lost health)", [&] { effect(2, 0.0f, 0.0f, "hit.pts"); }, {}},
        {"the champion turns out an archer and attacks",
         [&] {
             // Unit 2 stays an archer for the rest of the table, so the sword case has to come
             // before this one.
             scene.ApplyChampion(Testing::Read<UnitChampionPacket>(Testing::ChampionBytes(2, 1)), 1.0f);
             attack(2);
         },
         {{Sounds::kBow, XZ{-50.0f, 30.0f}}}},
        {"gold gained", [&] { scene.ApplyGold(Testing::Read<GoldPacket>(Testing::GoldBytes(520, 20, 7, 8)), 1.0f); },
         {{Sounds::kCoins, XZ{7.0f, 8.0f}}}},
        {"gold spent or stated",
         [&] {
             // The second number is the change: +20 in the case above rings the coins, while -400
             // and 0 stay silent.
             scene.ApplyGold(Testing::Read<GoldPacket>(Testing::GoldBytes(120, -400, 7, 8)), 1.0f);
             scene.ApplyGold(Testing::Read<GoldPacket>(Testing::GoldBytes(120, 0, 7, 8)), 1.0f);
         },
         {}},
        {"a teammate pings", [&] { scene.ApplyPing(Testing::Read<PingPacket>(Testing::PingBytes(2, 7, 8)), 1.0f); },
         {{Sounds::kPing, XZ{7.0f, 8.0f}}}},
        {"a plain kill", [&] { kill(Testing::KillBytes(0, 1, 2, 2, 0)); }, {}},
        {"first blood", [&] { kill(Testing::KillBytes(0, 1, 2, 4, 0, 1, KillFeedPacket::kFirstBlood)); },
         {{Sounds::kAnnounce, std::nullopt}}},
        {"a double kill", [&] { kill(Testing::KillBytes(0, 1, 2, 4, 0, 2)); }, {{Sounds::kAnnounce, std::nullopt}}},
        {"a tower destroyed", [&] { kill(Testing::KillBytes(1, -1, 4, -1, 0)); }, {{Sounds::kAnnounce, std::nullopt}}},
        // Its death effect sounds already; the feed line adds no second death sound.
        {"the own champion slain",
         [&] {
             scene.ApplyPlayerScore(Testing::Read<PlayerScorePacket>(Testing::ScoreBytes(0, 2, 0, 0, 0, 0)), 1.0f);
             kill(Testing::KillBytes(0, 1, 2, 0, 0));
         },
         {}},
    };
    // Raised before use, so the first case runs in frame 101 and no two cases share a frame
    // number.
    uint64_t frame = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        ServerFrame none;
        scene.ApplyFrame(none, 1.0f, ++frame); // a fresh effect key
        c.apply();
        // Taking the requests also empties the registry, so an unexpected sound fails its own case
        // and does not spill into the next.
        EXPECT_EQ(TakeRequests(), c.expected);
    }
}

TEST_F(MatchSounds, PartialFramesMakeNoSound)
{
    UnitAttackPacket packet;
    packet.id = 2;
    // The same attack applied with 1.0 requests a weapon sound; at 0.5 the frame is only partly
    // played and nothing may be requested.
    scene.ApplyAttack(packet, 0.5f);
    EXPECT_EQ(TakeRequests(), std::vector<Heard>{});
}

TEST_F(MatchSounds, MatchEndSoundsVictoryForTheWinnersAndDefeatForTheOthers)
{
    for (const auto& [winner, expected] : {std::pair{0, Sounds::kVictory}, std::pair{1, Sounds::kDefeat}}) {
        // A new scene for each winner, since a match that has ended stays silent on a repeated end
        // message. It shares the fixture's sounds, so its requests reach the registry that
        // TakeRequests drains.
        MatchScene own(assets, &graphics, &sounds, out, err);
        own.SetOwnUnit(5);
        SpawnPacket spawn;
        spawn.unitId = 5;
        spawn.kind = 2;
        spawn.team = 0;
        own.ApplySpawn(spawn, 1.0f);
        MatchEndPacket end;
        end.winningTeam = winner;
        own.ApplyMatchEnd(end, 1.0f);
        own.ApplyMatchEnd(end, 1.0f); // heard once
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ(TakeRequests(), (std::vector<Heard>{{expected, std::nullopt}})) << "winner " << winner;
    }
}

// The match camera as Space puts it, above and behind a unit: the listener stands at the
// ground point in the middle of the screen, close to the unit. Screen right is world +x,
// the listener's right, so a sound right of the centre is heard on the right.
TEST(MatchListener, StandsAtTheCameraGroundPointWithScreenRightAsItsRight)
{
    const float unit[2] = {1200.0f, -3400.0f};
    const float eye[3] = {unit[0], 1500.0f, unit[1] + 800.0f};
    ComponentRegistry registry;
    SoundEffects sounds(registry);
    PlaceListenerAtCamera(&sounds, eye, 1024, 768);
    const AudioListener* listener = registry.GetComponentArray<AudioListener>().Find(kListenerEntity);
    ASSERT_NE(listener, nullptr);
    EXPECT_NEAR(listener->position[0], unit[0], 1.0f);
    EXPECT_EQ(listener->position[1], 0.0f);
    // Looser than x because the view's centre need not hit the unit exactly. At a 60 degree
    // downward pitch, a ray from height 1500 lands 1500 / tan 60, about 866, ahead of the eye,
    // which is 66 beyond the unit.
    EXPECT_NEAR(listener->position[2], unit[1], 100.0f);

    Camera camera;
    // Only the position is set; the angles stay at Camera's defaults, and the checks below rely on
    // the listener having been placed with that same view.
    std::copy(eye, eye + 3, camera.position);
    const Float3 right{listener->position[0] + 200.0f, 0.0f, listener->position[2]};
    const Float3 ahead{listener->position[0], 0.0f, listener->position[2] - 200.0f};
    // 512 and 384 are the middle of the 1024 x 768 screen, so these compare each point with the
    // screen's centre.
    EXPECT_GT(ProjectToScreen(camera, 1024, 768, right).x, 512.0f);
    EXPECT_LT(ProjectToScreen(camera, 1024, 768, ahead).y, 384.0f); // -z is up the screen, ahead
}

} // namespace
} // namespace Dravo
