// The match state against a loopback ENet server and a clock the test sets: frame playback,
// commands from mouse and keys, the camera, and what Render draws.
//
// Sections: the fixture (server, clock, handler), playback of frames, orders and casts, camera
// and cooldowns, the HUD, without a connection, on the game's own archives.
#include "match/Game.h"
#include "match/ParticleSystem.h"
#include "states/CLoadingState.h"
#include "support/EnetTestServer.h"
#include "support/FakeHandler.h"
#include "support/GameArchives.h"
#include "support/MatchAssets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;
using ::testing::Contains;
using ::testing::ElementsAre;

constexpr uint8_t kQ = 81, kW = 87, kR = 82, kS = 83, kSpace = 32, kEscape = 0;
// Ground under the centre pixel (640, 360) of the renderer's default camera (2000, 1500, -800).
constexpr float kCentreGroundX = 2000.0f;
const float kCentreGroundZ = -800.0f - 1500.0f / std::sqrt(3.0f);

uint32_t TypeOf(const Bytes& b)
{
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

class GameTest : public ::testing::Test {
protected:
    std::ostringstream netOut, netErr, out, err;
    EnetTestServer server;
    FakeHandler handler;
    AssetManager assets;
    RecordingGraphics graphics;
    int64_t now = 1000;
    std::unique_ptr<Game> game;

    void SetUp() override
    {
        MountMatchAssets(assets);
        handler.assets = &assets;
        game = std::make_unique<Game>(ConnectedNetwork(), &handler, 1280, 720, Services());
    }

    // A new connection to the test server, connected.
    ClientNetworkManager* ConnectedNetwork()
    {
        auto* network = new ClientNetworkManager(netOut, netErr);
        network->Initialize(nullptr);
        network->Connect("127.0.0.1", server.port);
        const size_t clients = server.clients.size();
        EXPECT_TRUE(server.PumpUntil([&] { return network->IsConnected() && server.clients.size() > clients; },
                                     [&] { network->Update(); }));
        return network;
    }

    GameServices Services() { return {[this] { return now; }, &graphics, &out, &err}; }

    // Hands bytes to the match's handler for their type, as the connection would.
    void Receive(const Bytes& bytes) { game->Handlers().at(TypeOf(bytes))(bytes); }
    // A frame marker arriving at `at`, followed by the frame's packets.
    void Frame(int64_t at, std::initializer_list<Bytes> packets = {})
    {
        now = at;
        Receive(FrameMarker());
        for (const Bytes& p : packets)
            Receive(p);
    }

    const GameObject& Unit(uint64_t id) { return *game->Units().at(id); }
    // Units and effects together, as the player sees them.
    static size_t SceneSize(const Game& match) { return match.Units().size() + match.Effects().size(); }

    // Everything the match sent so far, in order. A stop order (key S) sent last marks the end:
    // the channel is reliable and ordered, so all earlier commands have arrived with it.
    std::vector<Bytes> Commands()
    {
        game->OnKeyDown(kS);
        game->Update(0);
        game->OnKeyUp(kS);
        EXPECT_TRUE(server.PumpUntil(
            [&] { return !server.received.empty() && TypeOf(server.received.back()) == StopCommandPacket::kType; },
            [] {}));
        std::vector<Bytes> sent(server.received.begin(), server.received.end() - 1);
        server.received.clear();
        return sent;
    }

    std::vector<uint32_t> Types(const std::vector<Bytes>& sent)
    {
        std::vector<uint32_t> types;
        for (const Bytes& b : sent)
            types.push_back(TypeOf(b));
        return types;
    }
};

// ---- Playback -----------------------------------------------------------------------------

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

// Sends prepared bytes as they are (the frame marker has no class of its own).
struct RawPacket : BasePacket {
    explicit RawPacket(Bytes b) : BasePacket(TypeOf(b)), bytes(std::move(b)) {}
    void Deserialize(std::span<const uint8_t>) override {}
    void Serialize(std::vector<uint8_t>& to) const override { to.insert(to.end(), bytes.begin(), bytes.end()); }
    Bytes bytes;
};

TEST_F(GameTest, EveryPendingServerMessageIsTakenInOneUpdate)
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

// ---- Commands -----------------------------------------------------------------------------

TEST_F(GameTest, HoldingButton2OverGroundMovesEvery150MsWithAMarkerEachTime)
{
    now = 5000;
    game->OnMouseMove(640, 360);
    game->OnMouseDown(2);
    for (int k = 1; k <= 21; ++k) {
        game->Update(16);
        now += 16;
    }
    const auto sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(8u, 8u, 8u));
    MoveCommandPacket move;
    move.Deserialize(sent[2]);
    EXPECT_NEAR(move.x, kCentreGroundX, 0.01f);
    EXPECT_NEAR(move.z, kCentreGroundZ, 0.01f);

    std::vector<uint64_t> markers;
    EXPECT_TRUE(game->Units().empty()); // every object is a marker
    for (const auto& [key, object] : game->Effects()) {
        EXPECT_NEAR(object->position[0], kCentreGroundX, 0.01f);
        EXPECT_EQ(object->position[1], 0.0f);
        markers.push_back(key);
    }
    EXPECT_THAT(markers, ElementsAre(5000u, 5160u, 5320u));

    // Released and pressed again: the next order goes at once.
    game->OnMouseUp(2);
    game->Update(16);
    game->OnMouseDown(2);
    now += 16;
    game->Update(16);
    EXPECT_THAT(Types(Commands()), ElementsAre(8u));
}

TEST_F(GameTest, OverAnEnemyButton2AttacksEvery150MsAndCastsNeedTheirTarget)
{
    game->OnMouseMove(640, 360);
    game->OnKeyDown(kQ);
    game->OnKeyDown(kW); // nothing under the cursor yet: no cast at a unit
    game->Update(0);
    game->OnKeyUp(kQ);
    game->OnKeyUp(kW);
    auto sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(CastCommandPacket::kType));
    CastCommandPacket cast;
    cast.Deserialize(sent[0]);
    EXPECT_EQ(cast.slot, 0);
    EXPECT_NEAR(cast.x, kCentreGroundX, 0.01f);
    EXPECT_EQ(cast.y, 0.0f);
    EXPECT_NEAR(cast.z, kCentreGroundZ, 0.01f);

    Frame(1000, {SpawnBytes(42, 4, 1, kCentreGroundX, 0, kCentreGroundZ)});
    now = 1020;
    game->Update(0);
    ASSERT_TRUE(game->Units().contains(42));

    game->OnKeyDown(kR);
    game->Update(0);
    game->OnKeyUp(kR);
    game->OnMouseDown(2);
    for (int k = 1; k <= 21; ++k) {
        now += 16;
        game->Update(16);
    }
    sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(CastTargetCommandPacket::kType, 16u, 16u, 16u));
    CastTargetCommandPacket target;
    target.Deserialize(sent[0]);
    EXPECT_EQ(target.slot, 3);
    EXPECT_EQ(target.targetId, 42u);
    AttackCommandPacket attack;
    attack.Deserialize(sent[1]);
    EXPECT_EQ(attack.id, 42u);
    EXPECT_EQ(std::count(handler.requests.begin(), handler.requests.end(), "SetHandCursor"), 3);
    EXPECT_EQ(SceneSize(*game), 1u); // no marker
}

TEST_F(GameTest, CameraPansCentresOnTheOwnUnitAndCooldownsCountDown)
{
    game->Update(10); // no cursor position yet: no pan toward the top-left corner
    EXPECT_EQ(game->CameraPosition()[0], 0.0f);
    EXPECT_EQ(game->CameraPosition()[2], -800.0f);
    game->OnMouseMove(1279, 300); // right edge
    game->Update(10);
    EXPECT_EQ(game->CameraPosition()[0], 50.0f); // 5 units per ms
    EXPECT_EQ(game->CameraPosition()[2], -800.0f);

    game->OnKeyDown(kSpace); // no own unit yet
    game->Update(10);
    EXPECT_THAT(std::vector<float>(game->CameraPosition(), game->CameraPosition() + 3), ElementsAre(0, 1500, -1000));

    Receive(IdBytes<UnitIdPacket>(1));
    Frame(1000, {SpawnBytes(1, 2, 0, 100, 0, 200), CooldownBytes(1, 2, 1000, 1000)});
    Frame(1017);
    Frame(1034);
    now = 1060;
    game->Update(0);
    EXPECT_THAT(std::vector<float>(game->CameraPosition(), game->CameraPosition() + 3), ElementsAre(100, 1500, 1000));
    game->OnKeyUp(kSpace);

    ASSERT_EQ(game->CooldownLeft()[2], 1000);
    for (int i = 0; i < 11; ++i)
        game->Update(99.5f);
    EXPECT_EQ(game->CooldownLeft()[2], 0); // 1000 -> 900.5 -> 900 -> ... -> 0, then left alone
    EXPECT_EQ(game->CooldownLeft()[0], -1);

    game->OnKeyDown(kEscape);
    game->Update(10);
    EXPECT_THAT(handler.requests, Contains(std::string("GoToMainMenu")));
}

// ---- Drawing ------------------------------------------------------------------------------

MATCHER_P5(IsDraw, kind, left, top, width, height, "")
{
    return arg.kind == kind && arg.rect == RectF{static_cast<float>(left), static_cast<float>(top),
                                                 static_cast<float>(left + width), static_cast<float>(top + height)};
}

using K = Draw2D::Kind;

const Draw2D* FindDraw(const std::vector<Draw2D>& draws, K kind, float left, float top, float width, float height)
{
    const RectF rect{left, top, left + width, top + height};
    for (const Draw2D& d : draws)
        if (d.kind == kind && d.rect == rect)
            return &d;
    return nullptr;
}

// What was drawn before the minimap's picture: the overlays and the HUD. The minimap comes
// after them all, ending with its frame.
std::vector<Draw2D> BeforeMinimap(const std::vector<Draw2D>& draws)
{
    const auto picture = std::find_if(draws.begin(), draws.end(), [](const Draw2D& d) {
        return d.kind == K::Bitmap && d.text == kMinimapPicturePath;
    });
    EXPECT_NE(picture, draws.end()) << "no minimap";
    EXPECT_EQ(draws.back().kind, K::DrawRect) << "the minimap's frame comes last";
    return {draws.begin(), picture};
}

TEST_F(GameTest, HudShowsClockHealthAbilitiesOverlaysAndTheTargetCursor)
{
    AddBitmaps(handler.renderer, {"football_person/ability_01_icon"});
    // The camera centres on the own champion at (3000, 0, -3000): from (3000, 1500, -2200) it
    // sees the ground point (3000, 0, -3066) in the centre.
    const float enemyZ = -2200.0f - 1500.0f / std::sqrt(3.0f);
    Receive(IdBytes<UnitIdPacket>(1));
    Frame(1000, {SpawnBytes(1, 2, 0, 3000, 0, -3000), SpawnBytes(2, 4, 1, 3000, 0, enemyZ), StatsBytes(1, 30, 120),
                 CooldownBytes(1, 1, 500, 1000)});
    for (int k = 1; k <= 125; ++k)
        Frame(1000 + 17 * k);
    now = 1000 + 17 * 125 + 17; // 126 frames: all but the newest applied in full
    game->OnMouseMove(640, 360);
    game->Update(0);
    ASSERT_EQ(game->FramesApplied(), 125u);

    const auto d = BeforeMinimap(handler.Draw(*game));
    const Color3 black{0, 0, 0};
    const Draw2D* clock = FindDraw(d, K::Text, 590, 10, 100, 20);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->text, "00:02");
    ASSERT_NE(FindDraw(d, K::FillRect, 590, 10, 100, 20), nullptr);

    ASSERT_NE(FindDraw(d, K::FillRect, 439, 669, 402, 27), nullptr);
    const Draw2D* health = FindDraw(d, K::FillRect, 440, 670, 100, 25);
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->color, (Color3{0, 0.5f, 0}));
    const Draw2D* healthText = FindDraw(d, K::Text, 440, 670, 400, 25);
    ASSERT_NE(healthText, nullptr);
    EXPECT_EQ(healthText->text, "30/120");

    const float lefts[4] = {525, 585, 645, 705};
    const char* letters[4] = {"Q", "W", "E", "R"};
    for (int slot = 0; slot < 4; ++slot) {
        const Draw2D* box = FindDraw(d, K::DrawRect, lefts[slot], 610, 50, 50);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->color, black);
        const Draw2D* icon = FindDraw(d, K::Bitmap, lefts[slot] + 1, 611, 48, 48);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->text, slot == 0 ? "football_person/ability_01_icon" : "GenericIcon");
        const Draw2D* letter = FindDraw(d, K::Text, lefts[slot], 610, 50, 50);
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(letter->text, letters[slot]);
    }
    // One sweep, over slot 1's icon, half gone: the centre and four more corners.
    std::vector<const Draw2D*> sweeps;
    for (const Draw2D& draw : d)
        if (draw.kind == K::FillShape)
            sweeps.push_back(&draw);
    ASSERT_EQ(sweeps.size(), 1u);
    EXPECT_EQ(sweeps[0]->points.size(), 5u);
    EXPECT_EQ(sweeps[0]->points[0], (Point2{585 + 1 + 24, 611 + 24}));
    EXPECT_EQ(sweeps[0]->color, (Color3{0, 0, 1}));

    // Overlays of both teams: the enemy minion's full red 5-pixel bar, the own champion's
    // green quarter bar under its name plate.
    int red = 0, green = 0, plates = 0;
    for (const Draw2D& draw : d) {
        if (draw.kind == K::FillRect && draw.color == Color3{1, 0, 0} && draw.rect.right - draw.rect.left == 100 &&
            draw.rect.bottom - draw.rect.top == 5)
            ++red;
        if (draw.kind == K::FillRect && draw.color == Color3{0, 1, 0} && draw.rect.right - draw.rect.left == 25 &&
            draw.rect.bottom - draw.rect.top == 15)
            ++green;
        plates += draw.kind == K::Text && draw.text == "Vantrel";
    }
    EXPECT_EQ(red, 1);
    EXPECT_EQ(green, 1);
    EXPECT_EQ(plates, 1);
    // The overlays come before the heads-up display, the minimap after it.
    EXPECT_EQ(d.back().kind, K::Text);
    EXPECT_EQ(d.back().text, "R");

    EXPECT_THAT(handler.requests, Contains(std::string("SetCursorType 2")));
}

// Health bars of one colour and height: green for the player's side, red for the other.
int CountBars(const std::vector<Draw2D>& draws, Color3 color, float height)
{
    return static_cast<int>(std::count_if(draws.begin(), draws.end(), [&](const Draw2D& d) {
        return d.kind == K::FillRect && d.color == color && d.rect.bottom - d.rect.top == height;
    }));
}

bool HasText(const std::vector<Draw2D>& draws, const std::string& text)
{
    return std::any_of(draws.begin(), draws.end(), [&](const Draw2D& d) { return d.kind == K::Text && d.text == text; });
}

TEST_F(GameTest, CameraStartsOnTheOwnChampionLocksWithYAndWaitsWhileItIsDead)
{
    constexpr uint8_t kY = 89;
    const Color3 red{1, 0, 0}, green{0, 1, 0};
    // The player is on team 1: their champion and minion are their side, team 0's minion is not.
    Receive(IdBytes<UnitIdPacket>(1));
    Frame(1000, {SpawnBytes(1, 2, 1, 100, 0, 200), SpawnBytes(2, 4, 1, 300, 0, 0), SpawnBytes(3, 4, 0, 400, 0, 0)});
    Frame(1017);
    Frame(1034);
    now = 1060;
    game->Update(0);
    EXPECT_THAT(std::vector<float>(game->CameraPosition(), game->CameraPosition() + 3), ElementsAre(100, 1500, 1000));
    auto d = handler.Draw(*game);
    EXPECT_EQ(CountBars(d, green, 15), 1); // own champion, under its name plate
    EXPECT_EQ(CountBars(d, green, 5), 1);  // own minion
    EXPECT_EQ(CountBars(d, red, 5), 1);    // the other side's minion
    EXPECT_FALSE(HasText(d, "Camera locked"));

    // Locked: the screen edge does not pan, the camera stays on the champion.
    game->OnKeyDown(kY);
    game->OnMouseMove(1279, 300);
    game->Update(10);
    EXPECT_EQ(game->CameraPosition()[0], 100.0f);
    EXPECT_TRUE(HasText(handler.Draw(*game), "Camera locked"));
    game->OnKeyUp(kY);
    game->OnKeyDown(kY); // unlocked again: the edge pans
    game->OnKeyUp(kY);
    game->Update(10);
    EXPECT_EQ(game->CameraPosition()[0], 150.0f);

    // Dead: "Respawning..." where the health bar was; back, the camera looks at the new spawn.
    Frame(1051, {IdBytes<DespawnPacket>(1)});
    Frame(1068);
    now = 1094;
    game->Update(0);
    ASSERT_FALSE(game->Units().contains(1));
    const Draw2D* respawning = FindDraw(handler.Draw(*game), K::Text, 440, 670, 400, 25);
    ASSERT_NE(respawning, nullptr);
    EXPECT_EQ(respawning->text, "Respawning...");
    Frame(1085, {SpawnBytes(1, 2, 1, 700, 0, 700)});
    Frame(1102);
    now = 1128;
    game->Update(0);
    EXPECT_THAT(std::vector<float>(game->CameraPosition(), game->CameraPosition() + 3), ElementsAre(700, 1500, 1500));
    EXPECT_EQ(err.str(), "");
}

TEST_F(GameTest, MatchEndShowsTheBannerStopsCommandsAndContinueLeaves)
{
    const auto matchEnd = [](int32_t winner) {
        MatchEndPacket end;
        end.winningTeam = winner;
        return BytesOf(end);
    };
    const struct {
        int32_t ownTeam;
        int32_t winner;
        const char* banner;
    } cases[] = {{0, 0, "Victory"}, {1, 0, "Defeat"}, {1, 1, "Victory"}};
    for (const auto& c : cases) {
        // A fresh match each case.
        now = 1000;
        game = std::make_unique<Game>(ConnectedNetwork(), &handler, 1280, 720, Services());
        handler.requests.clear();
        server.received.clear();
        Receive(IdBytes<UnitIdPacket>(1));
        Frame(1000, {SpawnBytes(1, 2, c.ownTeam, 100, 0, 200)});
        Frame(1017, {matchEnd(c.winner)});
        Frame(1034);
        Frame(1051);
        now = 1077;
        game->Update(0);
        const auto d = BeforeMinimap(handler.Draw(*game));
        const Draw2D* banner = FindDraw(d, K::Text, 440, 250, 400, 80);
        ASSERT_NE(banner, nullptr) << c.banner;
        EXPECT_EQ(banner->text, c.banner);
        ASSERT_NE(FindDraw(d, K::Bitmap, 490, 360, 300, 80), nullptr) << "the Continue button";
        EXPECT_TRUE(HasText(d, "Continue"));
        EXPECT_EQ(d.back().text, "Continue") << "the banner is drawn over everything but the minimap";

        // No more commands: a stop, a ground order and a cast are not sent.
        game->OnKeyDown(kS);
        game->OnKeyDown(kQ);
        game->OnMouseMove(640, 500);
        game->OnMouseDown(2);
        game->Update(200);
        game->OnKeyUp(kS);
        game->OnKeyUp(kQ);
        game->OnMouseUp(2);
        server.PumpUntil([] { return false; }, [] {}, std::chrono::seconds(1));
        EXPECT_TRUE(server.received.empty()) << c.banner;

        // A click beside the button does nothing; on it, the main menu.
        game->OnMouseMove(100, 100);
        game->OnMouseDown(0);
        EXPECT_THAT(handler.requests, ::testing::Not(Contains(std::string("GoToMainMenu"))));
        game->OnMouseMove(640, 400);
        game->OnMouseDown(0);
        EXPECT_THAT(handler.requests, Contains(std::string("GoToMainMenu")));
    }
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
        game = std::make_unique<Game>(ConnectedNetwork(), &handler, 1280, 720, Services());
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

// ---- The minimap --------------------------------------------------------------------------

// At 1280 x 720 the minimap is 188 pixels a side from (1092, 532); the fixture's navigation
// mesh spans x 0..100 and z -100..0, so its middle pixel lies over the ground point (50, -50).
// The eye stands 1500 / sqrt(3) behind the ground point in the middle of the view.
constexpr int32_t kMapLeft = 1092, kMapTop = 532;
const float kEyeBehind = 1500.0f / std::sqrt(3.0f);

TEST_F(GameTest, MinimapLeftClickAndDragMoveTheCamera)
{
    const auto expectView = [&](float x, float z, const char* when) {
        EXPECT_NEAR(game->CameraPosition()[0], x, 0.6f) << when;
        EXPECT_EQ(game->CameraPosition()[1], 1500.0f) << when;
        EXPECT_NEAR(game->CameraPosition()[2], z + kEyeBehind, 0.6f) << when;
    };
    // Pressed and released between two updates: still a click.
    ClickAt(*game, kMapLeft + 94, kMapTop + 94);
    game->OnMouseUp(0);
    game->Update(16);
    expectView(50, -50, "a click on the middle");

    // Held, the camera follows the cursor, also off the minimap (stopping at its edge).
    ClickAt(*game, kMapLeft + 10, kMapTop + 150);
    game->Update(16);
    expectView(10.5f / 188 * 100, -100 + 150.5f / 188 * 100, "pressed");
    game->OnMouseMove(kMapLeft - 300, kMapTop - 200);
    game->Update(16);
    expectView(0, -100, "dragged off the top-left");
    game->OnMouseUp(0);
    game->OnMouseMove(640, 360);
    game->Update(16);
    expectView(0, -100, "released");

    // A press on the ground dragged onto the minimap leaves the camera alone.
    game->OnMouseDown(0);
    game->Update(16);
    game->OnMouseMove(kMapLeft + 94, kMapTop + 94);
    game->Update(16);
    game->OnMouseUp(0);
    expectView(0, -100, "pressed beside it");

    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(SceneSize(*game), 0u);
}

TEST_F(GameTest, MinimapMiddleButtonMovesAtTheGroundClicksRateAndHidesTheGroundUnderIt)
{
    // The camera centres on the own champion at (3000, 0, -3000); an enemy minion stands on
    // the ground the minimap's middle pixel covers, in the way of the pick ray.
    Camera view;
    view.position[0] = 3000;
    view.position[2] = -2200;
    const Ray under = MouseRay(view, 1280, 720, kMapLeft + 94, kMapTop + 94);
    const std::optional<Float3> ground = GroundPoint(under);
    ASSERT_TRUE(ground);
    ASSERT_TRUE(HitsSphere(under, {ground->x, kHitSphereHeight, ground->z}, kHitSphereRadius));
    Receive(IdBytes<UnitIdPacket>(1));
    Frame(1000, {SpawnBytes(1, 2, 0, 3000, 0, -3000), SpawnBytes(2, 4, 1, ground->x, 0, ground->z)});
    Frame(1017);
    Frame(1034);
    now = 1060;
    game->Update(0);
    handler.Draw(*game); // the renderer's camera takes the eye
    ASSERT_EQ(handler.renderer.camera.position[2], -2200.0f);
    handler.requests.clear();

    // Casts at the ground or the unit under the cursor: none through the minimap.
    game->OnMouseMove(kMapLeft + 94, kMapTop + 94);
    game->OnKeyDown(kQ);
    game->OnKeyDown(kW);
    game->Update(0);
    game->OnKeyUp(kQ);
    game->OnKeyUp(kW);
    // Held for 21 updates of 16 ms: a move to the minimap's ground every 150 ms, as on the ground.
    game->OnMouseDown(2);
    for (int k = 1; k <= 21; ++k) {
        now += 16;
        game->Update(16);
    }
    game->OnMouseUp(2);
    const auto sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(8u, 8u, 8u));
    for (const Bytes& bytes : sent) {
        MoveCommandPacket move;
        move.Deserialize(bytes);
        EXPECT_NEAR(move.x, 50.0f, 0.6f);
        EXPECT_NEAR(move.z, -50.0f, 0.6f);
    }
    EXPECT_EQ(SceneSize(*game), 2u) << "no move marker";
    handler.Draw(*game);
    EXPECT_THAT(handler.requests, ::testing::Not(Contains(std::string("SetHandCursor"))));
    EXPECT_THAT(handler.requests, ::testing::Not(Contains(std::string("SetCursorType 2")))) << "no target cursor";
}

TEST_F(GameTest, MinimapWithoutItsPictureIsAPlainSquareAndOneLine)
{
    EXPECT_EQ(err.str(), "") << "the fixture's archive has the picture";
    FakeHandler bare; // a renderer without the picture
    AssetManager withoutPicture;
    MountMatchAssets(withoutPicture, false);
    bare.assets = &withoutPicture;
    std::ostringstream log;
    GameServices services = Services();
    services.err = &log;
    Game match(ConnectedNetwork(), &bare, 1280, 720, services);
    for (int frame = 0; frame < 3; ++frame) {
        match.Update(16);
        const auto& d = bare.Draw(match);
        const Draw2D* square = FindDraw(d, K::FillRect, kMapLeft, kMapTop, 188, 188);
        ASSERT_NE(square, nullptr) << frame;
        EXPECT_GT(square->color.g, square->color.r);
        EXPECT_EQ(FindDraw(d, K::Bitmap, kMapLeft, kMapTop, 188, 188), nullptr) << "no stand-in bitmap";
    }
    EXPECT_EQ(log.str(), "Failed to load asset <Maps/map1\\minimap.png>: the minimap is a plain square\n");
}

// ---- The F3 panel -------------------------------------------------------------------------

// The run's choices as a new run has them, once the test is over.
struct RunChoicesReset {
    ~RunChoicesReset() { RunMatchChoices() = {}; }
};

// Kind, box and text of each 2D draw.
std::vector<std::string> Described(const std::vector<Draw2D>& draws)
{
    std::vector<std::string> described;
    for (const Draw2D& d : draws)
        described.push_back(std::to_string(static_cast<int>(d.kind)) + " " + std::to_string(d.rect.left) + "," +
                            std::to_string(d.rect.top) + "," + std::to_string(d.rect.right) + "," +
                            std::to_string(d.rect.bottom) + " " + d.text);
    return described;
}

TEST_F(GameTest, F3TogglesThePanelForTheRestOfTheRun)
{
    const RunChoicesReset reset;
    const uint8_t kF3 = Game::kStatsPanelKey;
    const auto off = Described(handler.Draw(*game));
    EXPECT_FALSE(game->IsStatsPanelShown());

    game->OnKeyDown(kF3);
    game->OnKeyDown(kF3); // still held: no second toggle
    ASSERT_TRUE(game->IsStatsPanelShown());
    const auto& on = handler.Draw(*game);
    // Over everything else: the box, then one line a row.
    ASSERT_EQ(on.size(), off.size() + 7);
    EXPECT_EQ(Described({on.begin(), on.begin() + static_cast<long>(off.size())}), off);
    EXPECT_THAT(on[off.size()], IsDraw(K::FillRect, 8, 8, 230, 112));
    for (int row = 0; row < 6; ++row)
        EXPECT_THAT(on[off.size() + 1 + row], IsDraw(K::Text, 8, 10 + 18 * row, 230, 18)) << row;
    EXPECT_EQ(on.back().text, "queued frames 0");
    game->OnKeyUp(kF3);

    // The next match of the run opens with it; F3 there hides it again.
    game = std::make_unique<Game>(ConnectedNetwork(), &handler, 1280, 720, Services());
    EXPECT_TRUE(game->IsStatsPanelShown());
    EXPECT_EQ(handler.Draw(*game).size(), off.size() + 7);
    game->OnKeyDown(kF3);
    game->OnKeyUp(kF3);
    EXPECT_FALSE(game->IsStatsPanelShown());
    EXPECT_EQ(Described(handler.Draw(*game)), off);
}

// Figures of a real connection: frame times from the updates, the game packets each way, ENet's
// round trip and the frames playback has not reached.
TEST_F(GameTest, PanelShowsTrafficRoundTripAndQueuedFramesOfTheConnection)
{
    const RunChoicesReset reset;
    game->OnKeyDown(Game::kStatsPanelKey);
    game->Update(100); // the rates count from the end of this frame
    game->OnKeyDown(kS); // a 16-byte stop order out
    game->Update(0);
    game->OnKeyUp(kS);
    server.SendBytes({FrameMarker(), FrameMarker(), FrameMarker(), FrameMarker()});
    ASSERT_TRUE(server.PumpUntil([&] { return game->FrameCount() == 4; }, [&] { game->Update(0); }));
    game->Update(100); // 200 ms in the window, however many updates the wait took

    const auto& d = handler.Draw(*game);
    ASSERT_GE(d.size(), 6u);
    std::vector<std::string> lines;
    for (auto it = d.end() - 6; it != d.end(); ++it)
        lines.push_back(it->text);
    EXPECT_THAT(lines[1], ::testing::EndsWith(" ms (worst 100 ms)"));
    EXPECT_THAT(lines[2], ::testing::MatchesRegex("ping [0-9]+ ms"));
    EXPECT_EQ(lines[3], "in 20 pkt/s, 0.3 KB/s"); // four 16-byte markers in 0.2 s
    EXPECT_EQ(lines[4], "out 5 pkt/s, 0.1 KB/s");
    EXPECT_EQ(lines[5], "queued frames 4"); // the clock stands still: none is due yet
}

TEST_F(GameTest, WithoutAConnectionOnlyConnectingIsShown)
{
    auto* idle = new ClientNetworkManager(netOut, netErr);
    Game offline(idle, &handler, 1280, 720, Services());
    offline.OnMouseDown(2);
    offline.Update(16);
    const auto& d = handler.Draw(offline);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_THAT(d[0], IsDraw(K::Text, 0, 0, 100, 100));
    EXPECT_EQ(d[0].text, "Connecting");
    EXPECT_EQ(SceneSize(offline), 0u);
    EXPECT_EQ(offline.Navigation().Triangles().size(), 1u);
}

// ---- The game's own content ----------------------------------------------------------------

TEST_F(GameTest, RunsOnTheGameArchives)
{
    AssetManager gameAssets;
    MountGameArchives(gameAssets, CLoadingState::kArchives);
    handler.assets = &gameAssets;

    Game match(ConnectedNetwork(), &handler, 1280, 720, Services());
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
