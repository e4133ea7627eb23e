/*
 * Lays out the shop window, draws it and turns clicks into orders; the only state it holds is
 * whether it is open. Gold and inventory come in with each call as a ShopView. Draw and Click take
 * their rectangles from the same ItemCell and SellBox, so a cell reacts where it is drawn as long
 * as both are given the same frame size. Click changes neither gold nor items: it returns an order
 * for the caller to act on.
 */
#include "match/Shop.h"

#include "render/Renderer.h"

#include <algorithm>

namespace Dravo {

namespace {

constexpr Color3 kPanel{0.08f, 0.08f, 0.1f};
constexpr Color3 kFrame{0.55f, 0.5f, 0.35f};
constexpr Color3 kWhite{1.0f, 1.0f, 1.0f};
constexpr Color3 kGreyText{0.5f, 0.5f, 0.5f};
constexpr Color3 kGreyIcon{0.35f, 0.35f, 0.35f};
constexpr Color3 kGold{1.0f, 0.84f, 0.0f};
constexpr Color3 kWarning{1.0f, 0.45f, 0.3f};

constexpr int32_t kMargin = 10;
// Two columns and three margins fill the window's width: 2 * 345 + 3 * 10 = 720.
constexpr int32_t kColumnWidth = 345;
constexpr int32_t kCellsTop = 78;     // below the title, the hint and the column headings
constexpr int32_t kTier1Pitch = 48;   // name and stats
constexpr int32_t kTier2Pitch = 66;   // name, stats and parts
// The 372 - 78 = 294 pixels above hold six tier-1 rows or four tier-2 rows; a longer tier would
// run into the sell boxes.
constexpr int32_t kSellTop = 372;
constexpr int32_t kSellPitch = 117;
constexpr int32_t kIcon = 32;

// Each tier's items in table order, and where an item stands in its tier.
int32_t RowInTier(const ItemRow& item)
{
    int32_t row = 0;
    for (const ItemRow& other : kItems) {
        if (other.id == item.id)
            return row;
        row += other.tier == item.tier;
    }
    return row;
}

std::string PartsText(const ItemRow& item)
{
    std::string text;
    // A part id without a table row is skipped; with no parts found the text stays empty.
    for (int32_t part : item.parts)
        if (const ItemRow* row = FindItem(part))
            text += (text.empty() ? "from " : " + ") + std::string(row->name);
    return text;
}

} // namespace

std::string ItemStatsText(const ItemRow& item)
{
    const ItemStats& s = item.stats;
    std::string text;
    const auto add = [&](int value, const char* suffix) {
        if (value != 0)
            text += (text.empty() ? "+" : ", +") + std::to_string(value) + suffix;
    };
    add(s.health, " health");
    add(s.attackDamage, " attack");
    add(s.attackSpeedPercent, "% attack speed");
    add(s.moveSpeed, " speed");
    add(s.abilityPercent, "% ability power");
    add(s.regenPerSecond, " health/s");
    return text;
}

// From a height of 600 up the window sits 40 pixels above centre (1080 gives 540 - 220 - 40 =
// 280). Below that the HUD limit is smaller (580 gives 20, not 30), and from 560 down the top
// stays at 0.
HudRect Shop::Placement(int32_t width, int32_t height)
{
    // Above the HUD's bottom row (110 pixels) where the window is tall enough.
    const int32_t top = std::max(0, std::min(height / 2 - kHeight / 2 - 40, height - 120 - kHeight));
    return {width / 2 - kWidth / 2, top, kWidth, kHeight};
}

HudRect Shop::ItemCell(int32_t id, int32_t width, int32_t height)
{
    const HudRect panel = Placement(width, height);
    const ItemRow* item = FindItem(id);
    if (!item)
        return {};
    const int32_t row = RowInTier(*item);
    // Cells are 2 pixels shorter than their pitch because HudRect counts both edges as inside: a
    // shared edge would belong to two cells at once.
    if (item->tier == 1)
        return {panel.x + kMargin, panel.y + kCellsTop + row * kTier1Pitch, kColumnWidth, kTier1Pitch - 2};
    return {panel.x + 2 * kMargin + kColumnWidth, panel.y + kCellsTop + row * kTier2Pitch, kColumnWidth,
            kTier2Pitch - 2};
}

HudRect Shop::SellBox(int32_t slot, int32_t width, int32_t height)
{
    const HudRect panel = Placement(width, height);
    return {panel.x + kMargin + slot * kSellPitch, panel.y + kSellTop + 22, kSellPitch - 5, 38};
}

bool Shop::Covers(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    return open && Placement(width, height).Contains(x, y);
}

void Shop::Draw(Renderer& target, const ShopView& view, int32_t mouseX, int32_t mouseY, int32_t width,
                int32_t height) const
{
    if (!open)
        return;
    const HudRect panel = Placement(width, height);
    target.FillRect(panel.x, panel.y, panel.width, panel.height, kPanel);
    target.DrawRect(panel.x, panel.y, panel.width, panel.height, kFrame);
    target.DrawText(panel.x, panel.y + 6, panel.width, 22, "Shop");
    target.DrawText(panel.x + panel.width - 200, panel.y + 6, 190, 22, kGold, "Gold " + std::to_string(view.gold));
    if (view.farFromBase)
        target.DrawText(panel.x, panel.y + 30, panel.width, 20, kWarning, "Buy at your base");
    target.DrawText(panel.x + kMargin, panel.y + 54, kColumnWidth, 20, "Basic items");
    target.DrawText(panel.x + 2 * kMargin + kColumnWidth, panel.y + 54, kColumnWidth, 20, "Advanced items");

    for (const ItemRow& item : kItems) {
        const HudRect cell = ItemCell(item.id, width, height);
        const int32_t price = PriceWithParts(item, view.items).price;
        // Gold is unsigned and the price signed; 64 bits hold both, so the comparison converts
        // neither to a wrong value.
        const bool affordable = static_cast<int64_t>(view.gold) >= price;
        const Color3 text = affordable ? kWhite : kGreyText;
        if (cell.Contains(mouseX, mouseY))
            target.DrawRect(cell.x, cell.y, cell.width, cell.height, kFrame);
        // Centres the icon for either cell height: 7 pixels down in a tier-1 cell of 46, 16 in a
        // tier-2 cell of 64.
        const float iconTop = static_cast<float>(cell.y + (cell.height - kIcon) / 2);
        if (affordable)
            target.DrawBitmap(static_cast<float>(cell.x + 4), iconTop, kIcon, kIcon, item.icon);
        else
            target.DrawBitmap(static_cast<float>(cell.x + 4), iconTop, kIcon, kIcon, item.icon, kGreyIcon);
        const int32_t textLeft = cell.x + kIcon + 10;
        const int32_t textWidth = cell.width - kIcon - 14;
        target.DrawText(textLeft, cell.y + 3, textWidth, 18, text,
                        std::string(item.name) + "  " + std::to_string(price) + " g");
        target.DrawText(textLeft, cell.y + 23, textWidth, 18, text, ItemStatsText(item));
        if (item.tier > 1)
            target.DrawText(textLeft, cell.y + 43, textWidth, 18, text, PartsText(item));
    }

    target.DrawText(panel.x + kMargin, panel.y + kSellTop, panel.width - 2 * kMargin, 18,
                    "Your items: click one to sell it");
    for (int32_t slot = 0; slot < kInventorySlots; ++slot) {
        const HudRect box = SellBox(slot, width, height);
        const bool hovered = box.Contains(mouseX, mouseY);
        target.DrawRect(box.x, box.y, box.width, box.height, hovered ? kWhite : kFrame);
        // An empty slot keeps its outline, and its hover highlight, but gets no icon or price.
        const ItemRow* item = FindItem(view.items[static_cast<size_t>(slot)]);
        if (!item)
            continue;
        target.DrawBitmap(static_cast<float>(box.x + 3), static_cast<float>(box.y + 3), kIcon, kIcon, item->icon);
        target.DrawText(box.x + kIcon + 6, box.y + 3, box.width - kIcon - 8, 32, kGold,
                        "Sell " + std::to_string(SellPrice(*item)));
    }
}

std::optional<ShopOrder> Shop::Click(const ShopView& view, int32_t x, int32_t y, int32_t width,
                                     int32_t height) const
{
    // Covers is false while the shop is closed, so the cells below are tested only for an open
    // window.
    if (!Covers(x, y, width, height))
        return std::nullopt;
    for (const ItemRow& item : kItems)
        if (ItemCell(item.id, width, height).Contains(x, y))
            return ShopOrder{ShopOrder::Kind::Buy, item.id};
    // The order carries the slot's index, not the item's id, so two slots with the same item stay
    // distinct. An empty slot's box gives no order.
    for (int32_t slot = 0; slot < kInventorySlots; ++slot)
        if (SellBox(slot, width, height).Contains(x, y) && FindItem(view.items[static_cast<size_t>(slot)]))
            return ShopOrder{ShopOrder::Kind::Sell, slot};
    return std::nullopt;
}

} // namespace Dravo
