// What the client shows and plays for each kind of the game's vocabulary: one row per unit kind
// (its model, placeholder stats, minimap mark and sounds), one row per effect kind (its sound),
// the game's sound files, and the bitmaps, textures and models the loading screen hands to the
// renderer. Plain data, header-only: the loading screen and the match both read it.
#pragma once
#include "game/Champions.h"
#include "game/EffectKind.h"
#include "game/Items.h"
#include "game/UnitKind.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Dravo {

// A renderer cache entry: its key and the asset it is read from.
struct ContentAsset {
    const char* name;
    const char* path;
};

// ---------------------------------------------------------------------------------------
// Sounds: asset names in Sounds.pak

namespace Sounds {
inline constexpr const char* kArchive = "Sounds.pak";
inline constexpr const char* kSwordSwing = "Sounds\\sword_swing.wav";
inline constexpr const char* kHit = "Sounds\\hit.wav";
inline constexpr const char* kCast = "Sounds\\cast.wav";
inline constexpr const char* kBlast = "Sounds\\blast.wav";
inline constexpr const char* kMissileLaunch = "Sounds\\missile_launch.wav";
inline constexpr const char* kDeath = "Sounds\\death.wav";
inline constexpr const char* kTowerShot = "Sounds\\tower_shot.wav";
inline constexpr const char* kClick = "Sounds\\click.wav";
inline constexpr const char* kMatchStart = "Sounds\\match_start.wav";
inline constexpr const char* kVictory = "Sounds\\victory.wav";
inline constexpr const char* kDefeat = "Sounds\\defeat.wav";
inline constexpr const char* kLevelUp = "Sounds\\level_up.wav";
inline constexpr const char* kHeal = "Sounds\\heal.wav";
inline constexpr const char* kShield = "Sounds\\shield.wav";
inline constexpr const char* kStun = "Sounds\\stun.wav";
inline constexpr const char* kSlow = "Sounds\\slow.wav";
inline constexpr const char* kBuff = "Sounds\\buff.wav";
inline constexpr const char* kBolt = "Sounds\\bolt.wav";
inline constexpr const char* kQuake = "Sounds\\quake.wav";
inline constexpr const char* kBow = "Sounds\\bow.wav";
inline constexpr const char* kStaff = "Sounds\\staff.wav";
inline constexpr const char* kHammer = "Sounds\\hammer.wav";
inline constexpr const char* kCoins = "Sounds\\coins.wav";
inline constexpr const char* kPing = "Sounds\\ping.wav";         // a map ping
inline constexpr const char* kAnnounce = "Sounds\\announce.wav"; // first blood, multi-kills, a tower
} // namespace Sounds

// ---------------------------------------------------------------------------------------
// Units

// How the minimap marks a unit.
enum class MinimapMark {
    None,     // not on the minimap (markers, missiles)
    Tower,    // a small square
    Minion,   // a small dot
    Champion, // a larger dot
};

// What a unit looks and sounds like. A unit kind has one; each champion will have one of its
// own (its model, sounds and portrait) as a row of a champion table of the same shape.
struct UnitLook {
    const char* model;       // renderable name, the renderer's key; empty draws nothing
    const char* modelFile;   // glTF model in the game archives; null for none
    const char* attackSound; // when it starts an attack
    const char* spawnSound;  // when it appears; null for none
};

struct UnitContent {
    UnitKind kind;
    UnitLook look;
    // Placeholders until the server's first stats message replaces them.
    std::uint32_t health;
    std::uint32_t maxHealth;
    bool targetable;   // health bar, hover, attack and target
    bool hasNameplate; // name plate and level box above the bar
    MinimapMark mark;
};

// One row per kind, in the order of the enum (RowOf).
inline constexpr std::array<UnitContent, 5> kUnitContent = {{
    {UnitKind::Marker, {"", nullptr, Sounds::kSwordSwing, nullptr}, 50, 100, false, false, MinimapMark::None},
    {UnitKind::Tower, {"tower", "Buildings/Tower\\tower.glb", Sounds::kTowerShot, nullptr}, 50, 100, true, false,
     MinimapMark::Tower},
    {UnitKind::Champion,
     {"football_person", "Persons/ChessPerson\\chess_person.glb", Sounds::kSwordSwing, nullptr}, 50, 100, true, true,
     MinimapMark::Champion},
    {UnitKind::Missile, {"missile", "Persons/ChessPerson\\missile.glb", Sounds::kSwordSwing, Sounds::kMissileLaunch},
     50, 100, false, true, MinimapMark::None},
    {UnitKind::Minion, {"minion", "Persons/Minion\\minion.glb", Sounds::kSwordSwing, nullptr}, 10, 10, true, false,
     MinimapMark::Minion},
}};

constexpr const UnitContent& ContentOf(UnitKind kind)
{
    return kUnitContent[RowOf(kind)];
}

// ---------------------------------------------------------------------------------------
// Champions

// What a champion looks like: its model (in place of the champion kind's), the model of its
// basic attack's missile for a ranged one, and its portrait.
struct ChampionLook {
    ChampionId id;
    UnitLook look;
    ContentAsset missile;   // renderer key and model file; empty name for a melee champion
    const char* portrait;   // bitmap name
    const char* portraitFile;
};

// One row per champion, in the order of the ids. The knight is the original champion: its model
// is the champion kind's.
inline constexpr std::array<ChampionLook, kChampionCount> kChampionLooks = {{
    {ChampionId::Knight, {"football_person", "Persons/ChessPerson\\chess_person.glb", Sounds::kSwordSwing, nullptr},
     {"", nullptr}, "PortraitKnight", "Persons/ChessPerson\\portrait.bmp"},
    {ChampionId::Archer, {"archer", "Persons/Archer\\archer.glb", Sounds::kBow, nullptr},
     {"arrow", "Persons/Archer\\arrow.glb"}, "PortraitArcher", "Persons/Archer\\portrait.bmp"},
    {ChampionId::Mage, {"mage", "Persons/Mage\\mage.glb", Sounds::kStaff, nullptr},
     {"bolt", "Persons/Mage\\bolt.glb"}, "PortraitMage", "Persons/Mage\\portrait.bmp"},
    {ChampionId::Brute, {"brute", "Persons/Brute\\brute.glb", Sounds::kHammer, nullptr},
     {"", nullptr}, "PortraitBrute", "Persons/Brute\\portrait.bmp"},
}};

constexpr const ChampionLook& LookOf(ChampionId id)
{
    return kChampionLooks[static_cast<std::size_t>(id)];
}

// ---------------------------------------------------------------------------------------
// Effects

struct EffectContent {
    EffectKind kind;
    const char* sound; // played where the effect starts; null for none
};

// One row per kind, in the order of the enum. Hits are heard from the health they take (see
// MatchScene::ApplyStats), so the effect of a landing missile has no sound of its own.
inline constexpr std::array<EffectContent, 13> kEffectContent = {{
    {EffectKind::MoveMarker, nullptr},
    {EffectKind::Blast, Sounds::kBlast},
    {EffectKind::Spark, Sounds::kCast},
    {EffectKind::Hit, nullptr},
    {EffectKind::Death, Sounds::kDeath},
    {EffectKind::LevelUp, Sounds::kLevelUp},
    {EffectKind::Heal, Sounds::kHeal},
    {EffectKind::Shield, Sounds::kShield},
    {EffectKind::Stun, Sounds::kStun},
    {EffectKind::Slow, Sounds::kSlow},
    {EffectKind::Buff, Sounds::kBuff},
    {EffectKind::Bolt, Sounds::kBolt},
    {EffectKind::Quake, Sounds::kQuake},
}};
static_assert(kEffectContent.size() == kEffects.size(), "one row per EffectKind");

constexpr const EffectContent& ContentOf(EffectKind kind)
{
    return kEffectContent[static_cast<std::size_t>(kind)];
}

// ---------------------------------------------------------------------------------------
// The map and what the loading screen hands to the renderer

// The map's model, drawn under everything else.
inline constexpr ContentAsset kMapModel = {"map1", "Maps/map1\\map1.glb"};

// The 2D bitmaps, in loading order.
inline constexpr std::array<ContentAsset, 16> kBitmaps = {{
    {"MenuButton", "UI/Buttons/MenuButton\\MenuButton.bmp"},
    {"GenericIcon", "Persons/_Generic\\AbilityIcon.bmp"},
    {"PortraitKnight", "Persons/ChessPerson\\portrait.bmp"},
    {"PortraitArcher", "Persons/Archer\\portrait.bmp"},
    {"PortraitMage", "Persons/Mage\\portrait.bmp"},
    {"PortraitBrute", "Persons/Brute\\portrait.bmp"},
    {"ItemLongSword", "UI/Items\\long_sword.bmp"},
    {"ItemRubyCrystal", "UI/Items\\ruby_crystal.bmp"},
    {"ItemDagger", "UI/Items\\dagger.bmp"},
    {"ItemBoots", "UI/Items\\boots.bmp"},
    {"ItemTome", "UI/Items\\tome.bmp"},
    {"ItemPendant", "UI/Items\\pendant.bmp"},
    {"ItemWarhammer", "UI/Items\\warhammer.bmp"},
    {"ItemSwiftBlade", "UI/Items\\swift_blade.bmp"},
    {"ItemRunicStaff", "UI/Items\\runic_staff.bmp"},
    {"ItemSwiftBoots", "UI/Items\\swift_boots.bmp"},
}};

// The particle textures, keyed by their asset path, in loading order.
inline constexpr std::array<const char*, 12> kTextures = {
    "UI/MoveTo\\move_to.png",
    "Persons/ChessPerson\\blast_area.png",
    "Persons/ChessPerson\\particle.png",
    "Persons/_Generic\\glow_gold.png",
    "Persons/_Generic\\glow_green.png",
    "Persons/_Generic\\glow_red.png",
    "Persons/_Generic\\glow_violet.png",
    "Persons/_Generic\\glow_frost.png",
    "Persons/_Generic\\glow_dust.png",
    "Persons/_Generic\\ring_gold.png",
    "Persons/_Generic\\ring_blue.png",
    "Persons/_Generic\\ring_dust.png",
};

// The model of a unit kind as a renderer cache entry.
constexpr ContentAsset ModelOf(UnitKind kind)
{
    return {ContentOf(kind).look.model, ContentOf(kind).look.modelFile};
}

// The models, in loading order: the map, then every unit kind that has a model, then the
// champions' own models and missiles.
inline constexpr std::array<ContentAsset, 10> kModels = {
    kMapModel,
    ModelOf(UnitKind::Champion),
    ModelOf(UnitKind::Tower),
    ModelOf(UnitKind::Missile),
    ModelOf(UnitKind::Minion),
    ContentAsset{LookOf(ChampionId::Archer).look.model, LookOf(ChampionId::Archer).look.modelFile},
    ContentAsset{LookOf(ChampionId::Mage).look.model, LookOf(ChampionId::Mage).look.modelFile},
    ContentAsset{LookOf(ChampionId::Brute).look.model, LookOf(ChampionId::Brute).look.modelFile},
    LookOf(ChampionId::Archer).missile,
    LookOf(ChampionId::Mage).missile,
};

} // namespace Dravo
