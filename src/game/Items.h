// The shop: every item with its name, icon, price, stats and the cheaper items it is made of.
// One table for the server, which sells by it, and the client, which shows it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace Dravo {

constexpr int kInventorySlots = 6;
// A champion may buy and sell while dead or within this distance of its team's fountain (where
// it spawns).
constexpr float kShopRange = 1000;
constexpr int kNoItem = -1; // an empty inventory slot on the wire

// What an item adds to the champion carrying it.
struct ItemStats {
    int health = 0;            // maximum health
    int attackDamage = 0;      // per basic attack
    int attackSpeedPercent = 0; // shorter time between attacks
    int moveSpeed = 0;         // units per second
    int abilityPercent = 0;    // more ability damage, heal and shield
    int regenPerSecond = 0;    // health regained each second
};

struct ItemRow {
    std::int32_t id;  // its number on the wire; never changes
    const char* name;
    const char* icon; // bitmap name (game/ClientContent.h loads it)
    int tier;         // 1: basic; 2: made from basic items
    int price;        // the whole price; the parts already carried count toward it
    std::array<std::int32_t, 2> parts; // items it is made from, kNoItem when fewer
    ItemStats stats;
};

// One row per item, in the order of their ids.
inline constexpr std::array<ItemRow, 10> kItems = {{
    // id, name, icon, tier, price, parts, {health, attack, attack speed %, speed, ability %, regen}
    {0, "Long Sword", "ItemLongSword", 1, 350, {kNoItem, kNoItem}, {0, 15, 0, 0, 0, 0}},
    {1, "Ruby Crystal", "ItemRubyCrystal", 1, 400, {kNoItem, kNoItem}, {200, 0, 0, 0, 0, 0}},
    {2, "Dagger", "ItemDagger", 1, 300, {kNoItem, kNoItem}, {0, 0, 12, 0, 0, 0}},
    {3, "Boots", "ItemBoots", 1, 300, {kNoItem, kNoItem}, {0, 0, 0, 25, 0, 0}},
    {4, "Tome", "ItemTome", 1, 435, {kNoItem, kNoItem}, {0, 0, 0, 0, 10, 0}},
    {5, "Pendant", "ItemPendant", 1, 300, {kNoItem, kNoItem}, {0, 0, 0, 0, 0, 3}},
    {6, "Warhammer", "ItemWarhammer", 2, 1200, {0, 1}, {400, 40, 0, 0, 0, 0}},
    {7, "Swift Blade", "ItemSwiftBlade", 2, 1100, {0, 2}, {0, 35, 35, 0, 0, 0}},
    {8, "Runic Staff", "ItemRunicStaff", 2, 1250, {4, 5}, {0, 0, 0, 0, 40, 8}},
    {9, "Swift Boots", "ItemSwiftBoots", 2, 800, {3, kNoItem}, {0, 0, 10, 60, 0, 0}},
}};
constexpr int kItemCount = static_cast<int>(kItems.size());

// The item a message names, or nullopt for a value no item has.
constexpr const ItemRow* FindItem(std::int64_t wireValue)
{
    if (wireValue < 0 || wireValue >= kItemCount)
        return nullptr;
    return &kItems[static_cast<std::size_t>(wireValue)];
}

using Inventory = std::array<std::int32_t, kInventorySlots>;

// Buying `item` while carrying `carried`: the price is the whole price less the price of each
// part carried (each carried item counts toward one part), and `left` is the inventory with
// those parts taken out (the item itself not yet put in).
struct Purchase {
    int price;
    Inventory left;
};
constexpr Purchase PriceWithParts(const ItemRow& item, const Inventory& carried)
{
    Purchase purchase{item.price, carried};
    for (std::int32_t part : item.parts) {
        const ItemRow* row = FindItem(part);
        if (!row)
            continue;
        for (std::int32_t& slot : purchase.left) {
            if (slot == part) {
                slot = kNoItem;
                purchase.price -= row->price;
                break;
            }
        }
    }
    purchase.price = purchase.price < 0 ? 0 : purchase.price;
    return purchase;
}

// What an item sells back for: half of its whole price.
constexpr int SellPrice(const ItemRow& item)
{
    return item.price / 2;
}

} // namespace Dravo
