// The shop window of the match: every item of the table in two tiers (icon, name, price, stats,
// a tier-2 item's parts) and the own six slots to sell from. A click asks for a purchase or a
// sale; the server decides, so the window refuses nothing and only greys what the own gold does
// not reach. Opened and closed with P or the HUD's "Shop" button, closed with Escape.
#pragma once
#include "game/Items.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Dravo {

class Renderer;
struct ItemRow;

// A rectangle of the interface in pixels from the top-left corner; every edge counts as inside.
struct HudRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool Contains(int32_t px, int32_t py) const
    {
        return px >= x && py >= y && px <= x + width && py <= y + height;
    }
};

// What the shop shows of the own champion.
struct ShopView {
    uint32_t gold = 0;
    std::array<int32_t, kInventorySlots> items = {kNoItem, kNoItem, kNoItem, kNoItem, kNoItem, kNoItem};
    bool farFromBase = false; // alive and away from its fountain: "Buy at your base"
};

// What a click in the shop asks the server for.
struct ShopOrder {
    enum class Kind { Buy, Sell };
    Kind kind = Kind::Buy;
    int32_t value = 0; // the item to buy, or the slot to sell
    bool operator==(const ShopOrder&) const = default;
};

// The item's stats as one line: "+150 health, +10 attack".
std::string ItemStatsText(const ItemRow& item);

class Shop {
public:
    static constexpr int32_t kWidth = 720;
    static constexpr int32_t kHeight = 440;

    bool IsOpen() const { return open; }
    void Toggle() { open = !open; }
    void Close() { open = false; }

    // The window on a W x H frame: centred across, a little above the middle.
    static HudRect Placement(int32_t width, int32_t height);
    // The cell of item `id` and the sell box of inventory slot `slot` on a W x H frame.
    static HudRect ItemCell(int32_t id, int32_t width, int32_t height);
    static HudRect SellBox(int32_t slot, int32_t width, int32_t height);
    // True while the window is open and (x, y) lies on it.
    bool Covers(int32_t x, int32_t y, int32_t width, int32_t height) const;

    // The window with the item under (mouseX, mouseY) outlined; nothing while closed.
    void Draw(Renderer& renderer, const ShopView& view, int32_t mouseX, int32_t mouseY, int32_t width,
              int32_t height) const;
    // A left click at (x, y): a purchase on an item's cell (affordable or not), a sale on a
    // filled slot's box; nullopt elsewhere and while closed.
    std::optional<ShopOrder> Click(const ShopView& view, int32_t x, int32_t y, int32_t width, int32_t height) const;

private:
    bool open = false;
};

} // namespace Dravo
