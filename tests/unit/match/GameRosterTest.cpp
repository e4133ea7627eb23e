// The roster in the match: champions' looks and cast clips, level boxes and the experience bar,
// the own gold and its floating gains, items, the shop's commands, the panel on a hovered
// champion, ability tooltips and casting by the ability's kind.
#include "game/ClientContent.h"
#include "match/Game.h"
#include "match/Hud.h"
#include "match/MatchScene.h"
#include "match/Picking.h"
#include "support/MatchFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int32_t kArcher = static_cast<int32_t>(ChampionId::Archer);
constexpr int32_t kMage = static_cast<int32_t>(ChampionId::Mage);
constexpr int32_t kBrute = static_cast<int32_t>(ChampionId::Brute);
constexpr uint8_t kP = 80, kE = 69;

// ---- The scene ----------------------------------------------------------------------------

class RosterScene : public testing::Test {
protected:
    RosterScene()
    {
        scene.SetOwnUnit(1);
        Apply(SpawnBytes(1, 2, 0, 0, 0, 0), &MatchScene::ApplySpawn);    // own champion
        Apply(SpawnBytes(2, 2, 1, 500, 0, 0), &MatchScene::ApplySpawn);  // enemy champion
        Apply(SpawnBytes(3, 3, 0, 10, 0, 0), &MatchScene::ApplySpawn);   // a missile
        Apply(SpawnBytes(4, 3, 1, 20, 0, 0), &MatchScene::ApplySpawn);   // another missile
        Apply(SpawnBytes(5, 4, 1, 30, 0, 0), &MatchScene::ApplySpawn);   // a minion
    }

    template <class P> void Apply(const Bytes& bytes, void (MatchScene::*apply)(const P&, float))
    {
        (scene.*apply)(Read<P>(bytes), 1.0f);
    }
    const GameObject& Unit(uint64_t id) { return *scene.FindObject(id); }

    AssetManager assets;
    RecordingGraphics graphics;
    std::ostringstream out, err;
    // Only the archer's model has a cast clip.
    MatchScene scene{assets, &graphics, nullptr, out, err,
                     [](const std::string& model, const std::string& clip) { return model == "archer" && clip == "cast"; }};
};

TEST_F(RosterScene, ChampionMessagesSwitchModelsAttackSoundsAndTheOwnChampion)
{
    EXPECT_EQ(scene.OwnChampion(), ChampionId::Knight);
    Apply(ChampionBytes(1, kArcher), &MatchScene::ApplyChampion);
    Apply(ChampionBytes(2, kBrute), &MatchScene::ApplyChampion);
    Apply(ChampionBytes(3, kMage), &MatchScene::ApplyChampion);  // the mage's bolt
    Apply(ChampionBytes(4, kBrute), &MatchScene::ApplyChampion); // a melee champion has no missile model
    Apply(ChampionBytes(5, kMage), &MatchScene::ApplyChampion);  // minions have no champion
    EXPECT_EQ(err.str(), "");
    Apply(ChampionBytes(2, 4), &MatchScene::ApplyChampion);      // no such champion: left alone
    Apply(ChampionBytes(2, -1), &MatchScene::ApplyChampion);
    Apply(ChampionBytes(99, kMage), &MatchScene::ApplyChampion); // no such unit

    EXPECT_EQ(scene.OwnChampion(), ChampionId::Archer);
    EXPECT_EQ(Unit(1).renderableName, "archer");
    EXPECT_STREQ(Unit(1).attackSound, Sounds::kBow);
    EXPECT_EQ(Unit(2).renderableName, "brute");
    EXPECT_STREQ(Unit(2).attackSound, Sounds::kHammer);
    EXPECT_EQ(Unit(3).renderableName, "bolt");
    EXPECT_EQ(Unit(4).renderableName, "missile");
    EXPECT_EQ(Unit(5).renderableName, "minion");
    EXPECT_EQ(err.str(), "Dropped champion message for champion 4\nDropped champion message for champion -1\n"
                         "Received champion message for object that does not exist!\n");
}

TEST_F(RosterScene, AStartingCooldownPlaysTheCastClipOnceWhereTheModelHasOne)
{
    Apply(ChampionBytes(1, kArcher), &MatchScene::ApplyChampion);
    Apply(ChampionBytes(2, kBrute), &MatchScene::ApplyChampion);
    for (uint32_t id : {1u, 2u})
        Apply(UnitStateBytes<UnitIdlePacket>(id, 0, 0, 0, 0), &MatchScene::ApplyIdle);

    // A cooldown still running (sent again) is not a cast; a starting one is.
    Apply(CooldownBytes(1, 0, 400, 1000), &MatchScene::ApplyCooldown);
    EXPECT_EQ(Unit(1).animation.name, "idle");
    for (uint64_t id : {1u, 2u})
        Apply(CooldownBytes(id, 0, 1000, 1000), &MatchScene::ApplyCooldown);
    EXPECT_EQ(Unit(1).animation.name, "cast");
    EXPECT_FALSE(Unit(1).animation.loop);
    EXPECT_EQ(Unit(2).animation.name, "idle"); // the brute's model has no cast clip

    scene.Update(kCastClipMs - 1);
    EXPECT_EQ(Unit(1).animation.name, "cast");
    scene.Update(1);
    EXPECT_EQ(Unit(1).animation.name, "idle");
    EXPECT_TRUE(Unit(1).animation.loop);

    // A move during the cast ends it, and the cast's end changes nothing after it.
    Apply(CooldownBytes(1, 1, 500, 500), &MatchScene::ApplyCooldown);
    Apply(UnitStateBytes<UnitMovePacket>(1, 5, 0, 0, 0), &MatchScene::ApplyMove);
    scene.Update(kCastClipMs);
    EXPECT_EQ(Unit(1).animation.name, "run");
}

TEST_F(RosterScene, LevelsAndItemsStayWithAChampionThroughItsDeath)
{
    Apply(LevelBytes(1, 7, 120, 780), &MatchScene::ApplyLevel);
    Apply(InventoryBytes(1, {0, -1, 6, 42, -7, 9}), &MatchScene::ApplyInventory);
    Apply(LevelBytes(2, 30, 0, 0), &MatchScene::ApplyLevel); // shown as the last level
    EXPECT_EQ(Unit(1).growth.level, 7);
    EXPECT_EQ(Unit(1).growth.experience, 120u);
    EXPECT_EQ(Unit(1).growth.experienceToNext, 780u);
    EXPECT_THAT(Unit(1).growth.items, ElementsAre(0, -1, 6, -1, -1, 9)); // no item 42 or -7
    EXPECT_EQ(Unit(2).growth.level, 18);

    Apply(IdBytes<DespawnPacket>(1), &MatchScene::ApplyDespawn);
    scene.Update(0);
    ASSERT_EQ(scene.OwnUnit(), nullptr);
    ASSERT_NE(scene.OwnGrowth(), nullptr);
    EXPECT_EQ(scene.OwnGrowth()->level, 7);
    // Bought while dead: the own champion's items wait for it, quietly.
    Apply(InventoryBytes(1, {0, 1, 6, -1, -1, 9}), &MatchScene::ApplyInventory);
    EXPECT_THAT(scene.OwnGrowth()->items, ElementsAre(0, 1, 6, -1, -1, 9));
    EXPECT_EQ(err.str().find("does not exist"), std::string::npos);
    Apply(SpawnBytes(1, 2, 0, 0, 0, 0), &MatchScene::ApplySpawn);
    EXPECT_EQ(Unit(1).growth.level, 7);
    EXPECT_THAT(Unit(1).growth.items, ElementsAre(0, 1, 6, -1, -1, 9));
}

TEST_F(RosterScene, GoldGainsFloatForASecondAndTheOldestGiveWayInAFlood)
{
    EXPECT_FALSE(scene.OwnGold());
    Apply(GoldBytes(500, 0), &MatchScene::ApplyGold);
    EXPECT_EQ(scene.OwnGold(), 500u);
    EXPECT_THAT(scene.GoldPopups(), IsEmpty()); // a statement, no gain
    Apply(GoldBytes(450, -50), &MatchScene::ApplyGold);
    EXPECT_THAT(scene.GoldPopups(), IsEmpty()); // a purchase
    Apply(GoldBytes(470, 20, 300, -400), &MatchScene::ApplyGold);
    ASSERT_EQ(scene.GoldPopups().size(), 1u);
    EXPECT_EQ(scene.GoldPopups()[0].amount, 20);
    EXPECT_EQ(scene.GoldPopups()[0].x, 300.0f);
    scene.Update(kGoldPopupMs - 1);
    EXPECT_EQ(scene.GoldPopups().size(), 1u);
    scene.Update(1);
    EXPECT_THAT(scene.GoldPopups(), IsEmpty());

    for (int k = 0; k < 100; ++k)
        Apply(GoldBytes(470, k + 1), &MatchScene::ApplyGold);
    ASSERT_EQ(scene.GoldPopups().size(), kMaxGoldPopups);
    EXPECT_EQ(scene.GoldPopups().back().amount, 100);
}

TEST(AbilityTooltip, NamesTheAbilityAndItsNumbersAtTheLevel)
{
    const struct {
        ChampionId champion;
        int32_t slot;
        int32_t level;
        std::vector<std::string> lines;
    } cases[] = {
        {ChampionId::Knight, 0, 1,
         {"Q: Shockwave (ground)", "Blasts every enemy around a point", "Damage 120, Range 900, Radius 250",
          "Cooldown 6.0 s"}},
        {ChampionId::Knight, 0, 18,
         {"Q: Shockwave (ground)", "Blasts every enemy around a point", "Damage 426, Range 900, Radius 250",
          "Cooldown 4.0 s"}},
        {ChampionId::Archer, 2, 1, {"E: Tumble (ground)", "Rolls toward a point", "Range 400", "Cooldown 9.0 s"}},
        {ChampionId::Archer, 3, 5,
         {"R: Focus (self)", "Attacks and runs faster for a while",
          "Cooldown 27.6 s, Lasts 5.0 s, +50% attack and run speed"}},
        {ChampionId::Mage, 3, 2,
         {"R: Arcane Ward (ally)", "Shields an ally or yourself", "Shield 230, Range 700",
          "Cooldown 24.5 s, Lasts 4.0 s"}},
        {ChampionId::Brute, 0, 1,
         {"Q: Quake (ground)", "Shakes the ground around a point and slows", "Damage 100, Range 500, Radius 300",
          "Cooldown 8.0 s, Lasts 1.5 s, Slows 30%"}},
        {ChampionId::Brute, 3, 1,
         {"R: Second Wind (ally)", "Heals an ally or yourself", "Heals 250, Range 600", "Cooldown 30.0 s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Champion(c.champion).name + std::string(" ") + std::to_string(c.slot));
        EXPECT_EQ(AbilityTooltip(Champion(c.champion).abilities[static_cast<size_t>(c.slot)], c.slot, c.level),
                  c.lines);
    }
}

TEST(ShopPrice, PartsCarriedCountTowardTheWholePriceOnceEach)
{
    const auto& warhammer = *FindItem(6); // Long Sword + Ruby Crystal, 1200
    EXPECT_EQ(PriceWithParts(warhammer, {-1, -1, -1, -1, -1, -1}).price, 1200);
    EXPECT_EQ(PriceWithParts(warhammer, {1, -1, -1, -1, -1, -1}).price, 800);
    EXPECT_EQ(PriceWithParts(warhammer, {0, 0, 1, -1, -1, -1}).price, 450);
    EXPECT_EQ(PriceWithParts(*FindItem(0), {0, -1, -1, -1, -1, -1}).price, 350); // a basic item has no parts
    // The stats in the table's order, only those the item has (its numbers are the table's).
    EXPECT_EQ(ItemStatsText(warhammer), "+" + std::to_string(warhammer.stats.health) + " health, +" +
                                            std::to_string(warhammer.stats.attackDamage) + " attack");
    EXPECT_EQ(ItemStatsText(*FindItem(4)), "+" + std::to_string(FindItem(4)->stats.abilityPercent) + "% ability power");
}

// ---- The match's HUD and commands -----------------------------------------------------------

// The own champion stands at (3000, 0, -3000), where the camera centres; the cursor rests
// over an empty spot until a test moves it.
class RosterMatch : public ConnectedMatchTest {
protected:
    RosterMatch() { serverFeatures = Features::Roster; }

    void SetUp() override
    {
        ConnectedMatchTest::SetUp();
        for (const ItemRow& item : kItems)
            AddBitmaps(handler.renderer, {item.icon});
        Receive(IdBytes<UnitIdPacket>(1));
        Frame(1000, {SpawnBytes(1, 2, 0, 3000, 0, -3000)});
        Play();
        game->OnMouseMove(100, 100);
    }

    // Plays every queued frame: empty ones follow at the server's steady rate, playback runs a
    // frame behind. Then draws once: picking reads the camera the last frame was drawn with.
    void Play()
    {
        for (int k = 0; k < 8; ++k) {
            Frame(now + 17);
            game->Update(17);
        }
        handler.Draw(*game);
    }

    // The pixel above a ground point with the match's camera.
    Point2 PixelOf(float x, float z)
    {
        Camera camera;
        std::copy(game->CameraPosition(), game->CameraPosition() + 3, camera.position);
        return ProjectToScreen(camera, 1280, 720, {x, kHitSphereHeight, z});
    }

    void Click(int32_t button, int32_t x, int32_t y)
    {
        game->OnMouseMove(x, y);
        game->OnMouseDown(button);
        game->OnMouseUp(button);
    }
    void Click(int32_t button, const HudRect& box) { Click(button, box.x + box.width / 2, box.y + box.height / 2); }
    void Press(uint8_t code)
    {
        game->OnKeyDown(code);
        game->Update(0);
        game->OnKeyUp(code);
    }

    std::vector<std::pair<uint32_t, int32_t>> ShopCommands()
    {
        std::vector<std::pair<uint32_t, int32_t>> orders;
        for (const Bytes& b : Commands())
            orders.emplace_back(TypeOf(b), Read<BuyItemCmd>(b).value);
        return orders;
    }
};

TEST_F(RosterMatch, LevelBoxesExperienceBarGoldAndItemsShowWhatTheServerSaid)
{
    const float z = -2200.0f - 1500.0f / std::sqrt(3.0f);
    Frame(now, {SpawnBytes(2, 2, 1, 3600, 0, z), LevelBytes(1, 7, 100, 780), LevelBytes(2, 12, 0, 1280),
                GoldBytes(1234, 0), InventoryBytes(1, {2, -1, -1, -1, 8, -1})});
    Play();
    auto d = BeforeMinimap(handler.Draw(*game));
    EXPECT_TRUE(HasText(d, "7"));  // the level boxes over the champions
    EXPECT_TRUE(HasText(d, "12"));
    EXPECT_FALSE(HasText(d, "1"));
    const Draw2D* bar = FindDraw(d, K::FillRect, 440, 699, 51, 16); // 100 / 780 of 400 pixels
    ASSERT_NE(bar, nullptr);
    const Draw2D* barText = FindDraw(d, K::Text, 440, 699, 400, 16);
    ASSERT_NE(barText, nullptr);
    EXPECT_EQ(barText->text, "Level 7  100 / 780");
    EXPECT_TRUE(HasText(d, "Gold 1234"));
    for (auto [slot, icon] : {std::pair{0, "ItemDagger"}, std::pair{4, "ItemRunicStaff"}}) {
        const HudRect box = InventoryBox(slot, 1280, 720);
        const Draw2D* drawn = FindDraw(d, K::Bitmap, box.x + 2, box.y + 2, 32, 32);
        ASSERT_NE(drawn, nullptr) << slot;
        EXPECT_EQ(drawn->text, icon);
    }
    EXPECT_EQ(FindDraw(d, K::Bitmap, InventoryBox(1, 1280, 720).x + 2, InventoryBox(1, 1280, 720).y + 2, 32, 32),
              nullptr);

    // At the last level the bar is full and names the level alone.
    Frame(now, {LevelBytes(1, 18, 0, 0)});
    Play();
    d = BeforeMinimap(handler.Draw(*game));
    ASSERT_NE(FindDraw(d, K::FillRect, 440, 699, 400, 16), nullptr);
    EXPECT_TRUE(HasText(d, "Level 18"));

    // Hovering the enemy champion: its name, level and items beside the cursor.
    Frame(now, {ChampionBytes(2, kMage), InventoryBytes(2, {4, -1, -1, -1, -1, -1})});
    Play();
    const Point2 enemy = PixelOf(3600, z);
    game->OnMouseMove(TruncToPixel(enemy.x), TruncToPixel(enemy.y));
    game->Update(0);
    d = BeforeMinimap(handler.Draw(*game));
    EXPECT_TRUE(HasText(d, "Mage  level 12"));
    EXPECT_TRUE(std::any_of(d.begin(), d.end(), [](const Draw2D& x) { return x.text == "ItemTome"; }));
    EXPECT_EQ(err.str(), "");
}

TEST_F(RosterMatch, GoldGainsRiseAndFadeAtTheirWorldPoint)
{
    Frame(now, {GoldBytes(520, 20, 3000, -3066)});
    Play();
    const auto popup = [&] {
        for (const Draw2D& d : handler.Draw(*game))
            if (d.kind == K::Text && d.text == "+20")
                return std::optional<Draw2D>(d);
        return std::optional<Draw2D>();
    };
    const auto first = popup();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->color, (Color3{1.0f, 0.84f, 0.0f}));
    EXPECT_NEAR(first->rect.left + 40, 640, 2); // above its point, which the camera centres
    game->Update(750);
    const auto later = popup();
    ASSERT_TRUE(later);
    EXPECT_NEAR(later->rect.top, first->rect.top - 30, 2); // 40 pixels a second up
    EXPECT_LT(later->color.r, 0.6f);                       // fading
    game->Update(300);
    EXPECT_FALSE(popup());
}

TEST_F(RosterMatch, TheShopBuysAndSellsByClicksAndCoversTheGroundUnderIt)
{
    Frame(now, {GoldBytes(400, 0), InventoryBytes(1, {3, -1, 0, -1, -1, -1})});
    Play();
    EXPECT_FALSE(game->IsShopOpen());
    Press(kP);
    ASSERT_TRUE(game->IsShopOpen());
    auto d = handler.Draw(*game);
    EXPECT_TRUE(HasText(d, "Gold 400"));
    // Affordable items are drawn plain, the others greyed; the Warhammer costs 850 with the
    // Long Sword carried.
    const auto icon = [&](int32_t id) {
        const HudRect cell = Shop::ItemCell(id, 1280, 720);
        return FindDraw(d, K::Bitmap, cell.x + 4, cell.y + (cell.height - 32) / 2, 32, 32);
    };
    ASSERT_NE(icon(0), nullptr);
    EXPECT_EQ(icon(0)->color, (Color3{1, 1, 1}));
    ASSERT_NE(icon(6), nullptr);
    EXPECT_EQ(icon(6)->color, (Color3{0.35f, 0.35f, 0.35f}));
    EXPECT_TRUE(HasText(d, "Warhammer  850 g"));
    EXPECT_TRUE(HasText(d, "from Long Sword + Ruby Crystal"));

    // Every click goes to the server, greyed or not; an empty slot has nothing to sell, and a
    // middle press on the window orders no move.
    Click(MouseButton::Left, Shop::ItemCell(0, 1280, 720));
    Click(MouseButton::Left, Shop::ItemCell(6, 1280, 720));
    Click(MouseButton::Left, Shop::SellBox(2, 1280, 720));
    Click(MouseButton::Left, Shop::SellBox(1, 1280, 720));
    game->OnMouseMove(640, 130); // on the window, off every cell
    game->OnMouseDown(MouseButton::Middle);
    game->Update(16);
    game->OnMouseUp(MouseButton::Middle);
    EXPECT_THAT(ShopCommands(), ElementsAre(std::pair{BuyItemCmd::kType, 0}, std::pair{BuyItemCmd::kType, 6},
                                            std::pair{SellItemCmd::kType, 2}));

    // Escape closes the shop and stays in the match; the Shop button opens it again; a right
    // click on an inventory slot sells from the HUD.
    Press(kEscape);
    EXPECT_FALSE(game->IsShopOpen());
    EXPECT_THAT(handler.requests, ::testing::Not(::testing::Contains(std::string("GoToMainMenu"))));
    Click(MouseButton::Left, ShopButtonBox(1280, 720));
    EXPECT_TRUE(game->IsShopOpen());
    Click(MouseButton::Right, InventoryBox(0, 1280, 720));
    Click(MouseButton::Right, InventoryBox(1, 1280, 720));
    EXPECT_THAT(ShopCommands(), ElementsAre(std::pair{SellItemCmd::kType, 0}));

    // Away from the fountain the shop says where buying works.
    EXPECT_FALSE(HasText(handler.Draw(*game), "Buy at your base"));
    Frame(now, {UnitStateBytes<UnitMovePacket>(1, 3000, 0, -1500, 0)});
    Play();

    EXPECT_TRUE(HasText(handler.Draw(*game), "Buy at your base"));
}

TEST_F(RosterMatch, AbilitiesCastByTheirKindAndExplainThemselvesOnHover)
{
    const float z = -2200.0f - 1500.0f / std::sqrt(3.0f);
    Frame(now, {ChampionBytes(1, kMage), SpawnBytes(2, 2, 0, 3600, 0, z), SpawnBytes(3, 2, 1, 2400, 0, z),
                SpawnBytes(4, 4, 0, 3300, 0, z)});
    Play();
    const auto castAt = [&](float x) {
        const Point2 at = PixelOf(x, z);
        game->OnMouseMove(TruncToPixel(at.x), TruncToPixel(at.y));
        Press(kR); // the mage's ward: an ally champion, else itself
    };
    castAt(3600); // an ally champion
    castAt(2400); // an enemy champion
    castAt(3300); // an ally minion
    game->OnMouseMove(100, 100);
    Press(kE); // Flame Burst at the ground
    std::vector<Bytes> sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(18u, 18u, 18u, 17u));
    EXPECT_EQ(Read<CastTargetCommandPacket>(sent[0]).targetId, 2u);
    EXPECT_EQ(Read<CastTargetCommandPacket>(sent[1]).targetId, 1u);
    EXPECT_EQ(Read<CastTargetCommandPacket>(sent[2]).targetId, 1u);
    EXPECT_EQ(Read<CastTargetCommandPacket>(sent[0]).slot, 3);

    // The archer's Focus is cast on itself; its Crippling Shot needs an enemy under the cursor.
    Frame(now, {ChampionBytes(1, kArcher)});
    Play();
    Press(kR);
    Press(kW);
    sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(18u));
    EXPECT_EQ(Read<CastTargetCommandPacket>(sent[0]).targetId, 1u);

    // Hovering the W box shows the archer's second ability.
    const HudRect w = AbilityBox(1, 1280, 720);
    game->OnMouseMove(w.x + 10, w.y + 10);
    game->Update(0);
    const auto d = handler.Draw(*game);
    EXPECT_TRUE(HasText(d, "W: Crippling Shot (enemy)"));
    EXPECT_TRUE(HasText(d, "Wounds an enemy and slows it"));
}

// A server that never answered Hello: the match as before, P and the HUD's corner do nothing.
TEST_F(ConnectedMatchTest, WithoutTheRosterThereIsNoShopGoldOrExperience)
{
    Receive(IdBytes<UnitIdPacket>(1));
    Frame(1000, {SpawnBytes(1, 2, 0, 3000, 0, -3000)});
    Frame(1017);
    now = 1043;
    game->Update(0);
    game->OnKeyDown(kP);
    game->Update(0);
    EXPECT_FALSE(game->IsShopOpen());
    game->OnMouseMove(ShopButtonBox(1280, 720).x + 5, ShopButtonBox(1280, 720).y + 5);
    game->OnMouseDown(MouseButton::Left);
    EXPECT_FALSE(game->IsShopOpen());
    const auto d = BeforeMinimap(handler.Draw(*game));
    EXPECT_FALSE(HasText(d, "Shop"));
    EXPECT_FALSE(HasText(d, "Gold 0"));
    EXPECT_FALSE(std::any_of(d.begin(), d.end(), [](const Draw2D& x) { return x.text.starts_with("Level"); }));
    EXPECT_TRUE(HasText(d, "1")); // the level box as ever
}

} // namespace
} // namespace Dravo
