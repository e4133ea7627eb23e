/*
 * Draws the unit overlays and the heads-up display from a MatchScene and HudInputs, and answers
 * clicks on its two buttons. Hud::Draw paints overlays, gold popups, clock and kill feed, then
 * either the end banner, which ends the frame, or the player's own panels, tooltip and target
 * cursor. The box functions give the layout to both drawing and hit tests, so the two agree as
 * long as they get the same frame size. The buttons get their bounds while being drawn, and
 * bannerShown and shopButtonShown tell the click methods whether that has happened.
 */
#include "match/Hud.h"

#include "app/IClientState.h"
#include "game/ClientContent.h"
#include "match/KillFeed.h"
#include "match/MatchScene.h"
#include "match/Picking.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Dravo {

namespace {

constexpr Color3 kBlack{0.0f, 0.0f, 0.0f};
constexpr Color3 kWhite{1.0f, 1.0f, 1.0f};
constexpr Color3 kGold{1.0f, 0.84f, 0.0f};
constexpr Color3 kSlotFrame{0.45f, 0.45f, 0.45f};
constexpr Color3 kExperience{0.45f, 0.25f, 0.75f};
constexpr Color3 kPanel{0.05f, 0.05f, 0.07f};
constexpr float kOverlayHeight = 450.0f; // above the object's feet
constexpr int32_t kBarWidth = 100;
constexpr float kGoldPopupHeight = 200.0f; // above the ground point where the gold was earned
constexpr float kGoldRisePixels = 40.0f;    // over its whole life
constexpr int32_t kItemBox = 36;            // a HUD inventory slot, its frame included

// Pads to at least two digits and never cuts: 7 gives "07", 125 gives "125". Expects a value of 0
// or more, since a minus sign would end up behind the padding zero.
std::string TwoDigits(int64_t value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// Milliseconds as seconds with one decimal: 1500 gives "1.5 s". The longest int32_t value fits the
// buffer with room to spare.
std::string Seconds(int32_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
    return text;
}

// The separator goes in front of a part only once there is text, so "Damage 80" and "Range 600"
// become "Damage 80, Range 600". An empty list gives an empty string, which is why AbilityTooltip
// tests its amounts before adding their line.
std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// The generic icon tinted by how the ability is aimed.
Color3 TargetTint(AbilityTarget target)
{
    // There is no default case; a value outside the four listed ones leaves the switch and gets
    // white.
    switch (target) {
    case AbilityTarget::Ground: return {1.0f, 0.8f, 0.55f};
    case AbilityTarget::Unit: return {1.0f, 0.6f, 0.6f};
    case AbilityTarget::Ally: return {0.6f, 1.0f, 0.6f};
    case AbilityTarget::Self: return {0.65f, 0.75f, 1.0f};
    }
    return kWhite;
}

const char* TargetWord(AbilityTarget target)
{
    switch (target) {
    case AbilityTarget::Ground: return "ground";
    case AbilityTarget::Unit: return "enemy";
    case AbilityTarget::Ally: return "ally";
    case AbilityTarget::Self: return "self";
    }
    return "";
}

// An item's icon inside a slot frame; an empty slot is the frame alone.
void DrawItemSlot(Renderer& target, const HudRect& box, int32_t item)
{
    // The black fill comes first so that an empty slot still covers the scene behind it. The icon
    // is inset by 2 pixels on every side: a 36 pixel box holds a 32 pixel icon.
    target.FillRect(box.x, box.y, box.width, box.height, kBlack);
    target.DrawRect(box.x, box.y, box.width, box.height, kSlotFrame);
    if (const ItemRow* row = FindItem(item))
        target.DrawBitmap(static_cast<float>(box.x + 2), static_cast<float>(box.y + 2),
                          static_cast<float>(box.width - 4), static_cast<float>(box.height - 4), row->icon);
}

// "+N" rising from where the gold was earned and fading to black over its life.
void DrawGoldPopups(Renderer& target, const MatchScene& scene, int32_t width, int32_t height)
{
    for (const GoldPopup& popup : scene.GoldPopups()) {
        // Life runs from 0 to 1. The clamp keeps the fade factor below from going negative if a
        // popup is older than kGoldPopupMs.
        const float life = std::clamp(popup.ageMs / kGoldPopupMs, 0.0f, 1.0f);
        const Point2 at = ProjectToScreen(target.camera, width, height, {popup.x, kGoldPopupHeight, popup.z});
        // Full colour for the first half of the life, then linear down to black: a life of 0.75
        // gives 1 - 0.25 * 2 = 0.5.
        const float fade = life < 0.5f ? 1.0f : 1.0f - (life - 0.5f) * 2.0f;
        const Color3 color{kGold.r * fade, kGold.g * fade, kGold.b * fade};
        // The 80 by 20 text box is centred on the projected point, then lifted; at a life of 0.5
        // it stands 20 pixels higher.
        target.DrawText(TruncToPixel(at.x - 40.0f), TruncToPixel(at.y - 10.0f - kGoldRisePixels * life), 80, 20, color,
                        "+" + std::to_string(popup.amount));
    }
}

// Name, level and items of the champion under the cursor, beside it and kept in the frame.
void DrawChampionPanel(Renderer& target, const GameObject& unit, int32_t mouseX, int32_t mouseY, int32_t width,
                       int32_t height)
{
    // A 34 pixel step per slot is a 32 pixel box and a 2 pixel gap, with 6 pixels of padding at
    // the ends. The loop below uses the same numbers, so change them together.
    constexpr int32_t kPanelWidth = 6 + kInventorySlots * 34 + 6;
    constexpr int32_t kPanelHeight = 28 + 32 + 6;
    // The inner min pulls the panel back from the right edge and the outer max is applied last, so
    // in a window narrower than the panel its left edge stays visible. The next line does the same
    // for the height.
    const int32_t x = std::max(0, std::min(mouseX + 18, width - kPanelWidth));
    const int32_t y = std::max(0, std::min(mouseY + 18, height - kPanelHeight));
    target.FillRect(x, y, kPanelWidth, kPanelHeight, kPanel);
    target.DrawRect(x, y, kPanelWidth, kPanelHeight, kSlotFrame);
    // A champion unit may not have its champion set yet; the default one's name stands in until
    // then.
    const ChampionRow& champion = Champion(unit.champion.value_or(kDefaultChampion));
    target.DrawText(x, y + 4, kPanelWidth, 20,
                    std::string(champion.name) + "  level " + std::to_string(unit.growth.level));
    for (int32_t slot = 0; slot < kInventorySlots; ++slot)
        DrawItemSlot(target, {x + 6 + slot * 34, y + 28, 32, 32}, unit.growth.items[static_cast<size_t>(slot)]);
}

} // namespace

// Screen coordinates are truncated toward zero when handed to the 2D operations.
void DrawOverlay(Renderer& renderer, const GameObject& object, int32_t width, int32_t height,
                 std::optional<int32_t> ownTeam, std::string_view name)
{
    // The height is added in world units before projecting, while the offsets below are pixels
    // added afterwards, so the bar has the same pixel size wherever the unit stands.
    const Float3 anchor{object.position[0], object.position[1] + kOverlayHeight, object.position[2]};
    const Point2 screen = ProjectToScreen(renderer.camera, width, height, anchor);
    const float sx = screen.x;
    const float sy = screen.y;
    auto px = [](float v) { return TruncToPixel(v); };

    // Without a nameplate the bar is 5 pixels high and gets no black backing, so the scene shows
    // through its lost part.
    int32_t barHeight = 5;
    if (object.hasNameplate) {
        // Up to 16 characters (144 pixels) centred over the bar.
        renderer.DrawText(px(sx - 80), px(sy - 50), 160, 50, std::string(Renderer::FitText(name, 160)));
        renderer.FillRect(px(sx - 71), px(sy - 12), 20, 20, kBlack);
        renderer.DrawText(px(sx - 71), px(sy - 12), 20, 20, std::to_string(object.growth.level));
        renderer.FillRect(px(sx - 50), px(sy - 10), kBarWidth, 15, kBlack);
        barHeight = 15;
    }

    // 250 of 1000 health gives 0.25, a bar 25 of the 100 pixels wide. The test for 0 avoids a
    // division by zero.
    const float fraction = object.maxHealth == 0
                               ? 0.0f
                               : static_cast<float>(object.health) / static_cast<float>(object.maxHealth);
    const bool enemy = ownTeam ? object.team != *ownTeam : object.team == 1;
    const Color3 teamColor = enemy ? Color3{1.0f, 0.0f, 0.0f} : Color3{0.0f, 1.0f, 0.0f};
    renderer.FillRect(px(sx - 50), px(sy - 10), TruncToPixel(fraction * kBarWidth), barHeight, teamColor);
    // The outline lies one pixel outside the bar on each side, hence 102 pixels around 100, and is
    // drawn last so the fills cannot cover it.
    renderer.DrawRect(px(sx - 51), px(sy - 11), kBarWidth + 2, barHeight + 2, kBlack);
}

std::string MatchClockText(uint64_t framesApplied)
{
    // The cast drops the started second: 7325 frames are 122.08 seconds, so 122, shown as "02:02".
    // Minutes are not wrapped into hours; 100 minutes read "100:00".
    const auto seconds = static_cast<int64_t>(static_cast<double>(framesApplied) / 60.0);
    return TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60);
}

std::string PlateName(const MatchScene& scene, const GameObject& unit, const std::string& ownName)
{
    // A slot whose name is still empty falls through to the next choices, so the plate does not
    // stay blank.
    if (const std::optional<int32_t> slot = scene.SlotOfUnit(unit.id); slot && !scene.Slot(*slot).name.empty())
        return scene.Slot(*slot).name;
    if (scene.HasOwnUnit() && unit.id == scene.OwnUnitId() && !ownName.empty())
        return ownName;
    if (unit.champion)
        return Champion(*unit.champion).name;
    return kDefaultPlateName;
}

void DrawStatsPanel(Renderer& renderer, const std::vector<std::string>& lines)
{
    constexpr int32_t kMargin = 8;  // from the window's corner
    constexpr int32_t kPadding = 2; // above the first line and below the last
    // The box grows with the list: three lines give 3 * 18 + 4 = 58 pixels. An empty list still
    // leaves a strip of 4 pixels.
    const auto count = static_cast<int32_t>(lines.size());
    renderer.FillRect(kMargin, kMargin, kStatsPanelWidth, count * kStatsLineHeight + 2 * kPadding, kBlack);
    for (int32_t row = 0; row < count; ++row)
        renderer.DrawText(kMargin, kMargin + kPadding + row * kStatsLineHeight, kStatsPanelWidth, kStatsLineHeight,
                          lines[static_cast<size_t>(row)]);
}

HudRect AbilityBox(int32_t slot, int32_t width, int32_t height)
{
    // Four 50 pixel boxes, 10 apart and symmetric about the middle: at a width of 1280 they start
    // at 525, 585, 645 and 705. The clamp keeps a slot outside 0 to 3 from reading past the table.
    static constexpr int32_t kBoxOffsets[4] = {-115, -55, 5, 65};
    return {width / 2 + kBoxOffsets[std::clamp(slot, 0, 3)], height - 110, 50, 50};
}

// Two rows of three left of the portrait.
HudRect InventoryBox(int32_t slot, int32_t width, int32_t height)
{
    // Slots count along the top row first: slot 4 is column 1, row 1, so 38 pixels right of and
    // below slot 0. Expects a slot of 0 or more.
    const int32_t column = slot % 3;
    const int32_t row = slot / 3;
    return {width / 2 - 320 + column * (kItemBox + 2), height - 110 + row * (kItemBox + 2), kItemBox, kItemBox};
}

HudRect ShopButtonBox(int32_t width, int32_t height)
{
    // The button ends at width / 2 - 330, 10 pixels left of the first inventory column. Moving
    // either box means checking the other.
    return {width / 2 - 400, height - 110, 70, 36};
}

std::optional<int32_t> InventorySlotAt(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Tests the boxes that DrawGrowth draws, so the caller must pass the size of the drawn frame.
    // The boxes do not overlap, so the order of the search does not matter.
    for (int32_t slot = 0; slot < kInventorySlots; ++slot)
        if (InventoryBox(slot, width, height).Contains(x, y))
            return slot;
    return std::nullopt;
}

// Gives three or four lines: heading, description, amounts if there are any, and times, which
// always hold at least the cooldown. DrawAbilityTooltip sizes its box from the number of lines, so
// one can be added here without changing it.
std::vector<std::string> AbilityTooltip(const AbilityRow& ability, int32_t slot, int32_t level)
{
    static constexpr const char* kKeys[4] = {"Q", "W", "E", "R"};
    std::vector<std::string> amounts;
    // The same figure serves heals and shields, and the ability's kind picks the word: 80 reads
    // "Heals 80", "Shield 80" or "Damage 80". At 0 it is left out.
    const int damage = ability.damageAt(level);
    if (damage > 0) {
        const char* what = ability.kind == AbilityKind::Heal     ? "Heals "
                           : ability.kind == AbilityKind::Shield ? "Shield "
                                                                 : "Damage ";
        amounts.push_back(what + std::to_string(damage));
    }
    if (ability.range > 0)
        amounts.push_back("Range " + std::to_string(static_cast<int>(ability.range)));
    if (ability.kind == AbilityKind::GroundBlast && ability.radius > 0)
        amounts.push_back("Radius " + std::to_string(static_cast<int>(ability.radius)));
    std::vector<std::string> times{"Cooldown " + Seconds(ability.cooldownMsAt(level))};
    if (ability.durationMs > 0)
        times.push_back("Lasts " + Seconds(ability.durationMs));
    // The kind decides what the percentage means: 30 reads as a gain in attack and run speed for a
    // SelfBuff and as "Slows 30%" for any other kind.
    if (ability.percent > 0)
        times.push_back(ability.kind == AbilityKind::SelfBuff
                            ? "+" + std::to_string(ability.percent) + "% attack and run speed"
                            : "Slows " + std::to_string(ability.percent) + "%");
    std::vector<std::string> lines{std::string(kKeys[std::clamp(slot, 0, 3)]) + ": " + ability.name + " (" +
                                       TargetWord(ability.target()) + ")",
                                   ability.description};
    if (!amounts.empty())
        lines.push_back(Joined(amounts));
    lines.push_back(Joined(times));
    return lines;
}

Hud::Hud(IClientStateHandler& handler) : handler(handler)
{
    continueButton.text = "Continue";
    continueButton.color = {0.4f, 0.4f, 0.4f};
    // Written as this->handler because the plain name is the constructor's parameter. The callback
    // holds this Hud's address, so the Hud must neither move nor go away while the button can be
    // clicked, and the handler must outlive it.
    continueButton.onClick = [this] { this->handler.GoToMainMenu(); };
    continueButton.SetSounds(handler.GetSoundEffects());
    // Gets no onClick here; the caller learns of a hit from the result of ClickShopButton and acts
    // on it.
    shopButton.text = "Shop";
    shopButton.color = {0.75f, 0.6f, 0.25f};
    shopButton.SetSounds(handler.GetSoundEffects());
}

// Later calls paint over earlier ones, so the order of the calls is the stacking order. Drawing
// also changes state: it places the buttons and sets the flags the click methods test, so a click
// is judged by what was last drawn.
void Hud::Draw(Renderer& target, const MatchScene& scene, const HudInputs& inputs, int32_t width, int32_t height)
{
    for (const auto& [id, unit] : scene.Units())
        if (unit->targetable)
            DrawOverlay(target, *unit, width, height, scene.OwnTeam(), PlateName(scene, *unit, inputs.ownName));
    DrawGoldPopups(target, scene, width, height);

    const int32_t cx = width / 2;
    const int32_t h = height;

    const std::string clockText = MatchClockText(inputs.framesApplied);
    target.FillRect(cx - 50, 10, 100, 20, kBlack);
    target.DrawText(cx - 50, 10, 100, 20, clockText);
    if (inputs.cameraLocked)
        target.DrawText(cx - 75, 32, 150, 20, "Camera locked");
    DrawKillFeed(target, scene.KillFeed(), width, height);

    // With a winner the frame ends here, so nothing below can paint over the banner or change the
    // cursor.
    if (const std::optional<int32_t> winner = scene.WinningTeam()) {
        DrawBanner(target, scene.OwnTeam() == winner, width, height);
        return;
    }

    // Cleared before DrawGrowth, which sets it again only when it draws the button; a live frame
    // without the button therefore takes no clicks on its old place.
    shopButtonShown = false;
    if (inputs.roster)
        DrawGrowth(target, scene, inputs, width, height);

    // There is no own unit before it spawns or while it is down. DrawGrowth has already run, so
    // portrait, gold and items stay visible, and the respawn text takes the place of the health
    // bar.
    const GameObject* own = scene.OwnUnit();
    if (!own) {
        if (scene.IsOwnUnitDown()) {
            target.FillRect(cx - 201, h - 51, 402, 27, kBlack);
            target.DrawText(cx - 200, h - 50, 400, 25, "Respawning...");
        }
        return;
    }

    // 500 of 2000 health gives 0.25, so 100 of the bar's 400 pixels. A maximum of 0 gives an empty
    // bar.
    const float health = own->maxHealth == 0
                             ? 0.0f
                             : static_cast<float>(own->health) / static_cast<float>(own->maxHealth);
    target.FillRect(cx - 201, h - 51, 402, 27, kBlack);
    target.FillRect(cx - 200, h - 50, TruncToPixel(health * 400.0f), 25, Color3{0.0f, 0.5f, 0.0f});
    target.DrawText(cx - 200, h - 50, 400, 25, std::to_string(own->health) + "/" + std::to_string(own->maxHealth));

    DrawAbilities(target, scene, *own, width, height);
    DrawAbilityTooltip(target, scene, inputs, width, height);

    // The red target cursor while the mouse is over an enemy that can be targeted; with the
    // roster a panel on the champion under it.
    if (inputs.cursorOnMinimap || inputs.cursorOnShop)
        return;
    const Ray ray = MouseRay(target.camera, width, height, inputs.mouseX, inputs.mouseY);
    // This search and the one for champions use different filters, so they can find different
    // units: the cursor may turn red for one unit while the panel describes another.
    const auto isEnemy = [&](const GameObject& unit) { return unit.targetable && unit.team != own->team; };
    if (scene.FindUnitOnRay(ray, isEnemy))
        handler.SetCursorType(CursorType::RedCrosshair);
    // Champions of both teams pass, the player's own included. Without the roster the second
    // search is skipped.
    const auto isChampion = [](const GameObject& unit) { return unit.kind == UnitKind::Champion; };
    if (const GameObject* champion = inputs.roster ? scene.FindUnitOnRay(ray, isChampion) : nullptr)
        DrawChampionPanel(target, *champion, inputs.mouseX, inputs.mouseY, width, height);
}

void Hud::DrawGrowth(Renderer& target, const MatchScene& scene, const HudInputs& inputs, int32_t width,
                     int32_t height)
{
    const int32_t cx = width / 2;
    const int32_t h = height;
    // A copy, because the scene may have no growth for the player yet and the next step fills in a
    // value that must not reach the scene.
    UnitGrowth growth = scene.OwnGrowth() ? *scene.OwnGrowth() : UnitGrowth{};
    // Items can arrive before any level message. Without this the amount needed would be 0, which
    // the bar below takes as full, and a new champion would seem to have finished its level.
    if (!growth.hasLevel)
        growth.experienceToNext = static_cast<uint32_t>(ExperienceToNext(1)); // a new champion

    target.FillRect(cx - 201, h - 110, 50, 50, kBlack);
    target.DrawBitmap(static_cast<float>(cx - 200), static_cast<float>(h - 109), 48.0f, 48.0f,
                      LookOf(scene.OwnChampion()).portrait);
    // The level box shares the portrait's lower right corner: both end at cx - 151 and h - 60.
    target.FillRect(cx - 173, h - 82, 22, 22, kBlack);
    target.DrawText(cx - 173, h - 82, 22, 22, std::to_string(growth.level));

    // Experience within the level; full at the last level.
    const bool last = growth.level >= kMaxLevel;
    // 150 of 600 gives 0.25, so 100 of 400 pixels. Experience above the need is held at a full
    // bar, and a need of 0 is caught before the division.
    const float fraction =
        last || growth.experienceToNext == 0
            ? 1.0f
            : std::clamp(static_cast<float>(growth.experience) / static_cast<float>(growth.experienceToNext), 0.0f,
                         1.0f);
    target.FillRect(cx - 201, h - 22, 402, 18, kBlack);
    target.FillRect(cx - 200, h - 21, TruncToPixel(fraction * 400.0f), 16, kExperience);
    const std::string level = "Level " + std::to_string(growth.level);
    target.DrawText(cx - 200, h - 21, 400, 16,
                    last ? level
                         : level + "  " + std::to_string(growth.experience) + " / " +
                               std::to_string(growth.experienceToNext));

    for (int32_t slot = 0; slot < kInventorySlots; ++slot)
        DrawItemSlot(target, InventoryBox(slot, width, height), growth.items[static_cast<size_t>(slot)]);
    // As wide as the three item columns with their two gaps, 3 * 36 + 4 = 112, and 4 pixels below
    // the second row.
    const HudRect gold{cx - 320, h - 32, 3 * kItemBox + 4, 22};
    target.FillRect(gold.x, gold.y, gold.width, gold.height, kBlack);
    // Reads 0 until the scene knows the player's gold.
    target.DrawText(gold.x, gold.y, gold.width, gold.height, kGold,
                    "Gold " + std::to_string(scene.OwnGold().value_or(0)));

    if (inputs.shopButton) {
        const HudRect box = ShopButtonBox(width, height);
        // The bounds are set again whenever the button is drawn, so it follows a resized window;
        // ClickShopButton tests these same bounds.
        shopButton.SetBounds(static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.width),
                             static_cast<float>(box.height));
        shopButton.Render(&target);
        shopButtonShown = true;
    }
}

void Hud::DrawAbilityTooltip(Renderer& target, const MatchScene& scene, const HudInputs& inputs, int32_t width,
                             int32_t height)
{
    for (int32_t slot = 0; slot < kAbilitySlots; ++slot) {
        // The boxes do not overlap, so at most one holds the cursor and the loop returns after
        // drawing its tooltip.
        if (!AbilityBox(slot, width, height).Contains(inputs.mouseX, inputs.mouseY))
            continue;
        const UnitGrowth* growth = scene.OwnGrowth();
        const AbilityRow& ability = Champion(scene.OwnChampion()).abilities[static_cast<size_t>(slot)];
        // Before any growth is known the figures are those of level 1.
        const std::vector<std::string> lines = AbilityTooltip(ability, slot, growth ? growth->level : 1);
        const auto count = static_cast<int32_t>(lines.size());
        // Four lines give 8 + 4 * 18 = 80 pixels. The box grows upward: its bottom stays at height
        // - 118, 8 pixels above the ability boxes.
        const int32_t boxHeight = 8 + count * kStatsLineHeight;
        const int32_t left = width / 2 - 240;
        const int32_t top = height - 118 - boxHeight;
        target.FillRect(left, top, 480, boxHeight, kPanel);
        target.DrawRect(left, top, 480, boxHeight, kSlotFrame);
        for (int32_t row = 0; row < count; ++row)
            target.DrawText(left, top + 4 + row * kStatsLineHeight, 480, kStatsLineHeight,
                            lines[static_cast<size_t>(row)]);
        return;
    }
}

bool Hud::ClickShopButton(int32_t x, int32_t y)
{
    // The flag comes first because the bounds mean nothing until the button has been drawn. A
    // false result tells the caller that the click is still free for other uses.
    if (!shopButtonShown || !shopButton.Contains(x, y))
        return false;
    shopButton.OnClick(x, y);
    return true;
}

void Hud::DrawBanner(Renderer& target, bool victory, int32_t width, int32_t height)
{
    const int32_t cx = width / 2;
    const int32_t cy = height / 2;
    // The text box ends 30 pixels above the middle of the frame, where the button starts.
    target.FillRect(cx - 200, cy - 110, 400, 80, kBlack);
    target.DrawText(cx - 200, cy - 110, 400, 80, victory ? "Victory" : "Defeat");
    // Placed where it is drawn, so that it follows the window's size.
    continueButton.SetBounds(static_cast<float>(cx - 150), static_cast<float>(cy), 300, 80);
    continueButton.Render(&target);
    bannerShown = true;
}

bool Hud::ClickBanner(int32_t x, int32_t y)
{
    // Before the first banner the button has no place on screen, so no click can count as a hit.
    if (!bannerShown || !continueButton.Contains(x, y))
        return false;
    continueButton.OnClick(x, y);
    return true;
}

// The four ability boxes: icon, cooldown sweep and key letter.
void Hud::DrawAbilities(Renderer& target, const MatchScene& scene, const GameObject& own, int32_t width,
                        int32_t height)
{
    static constexpr const char* kKeyLetters[4] = {"Q", "W", "E", "R"};
    const int32_t h = height;
    // Both pointers are read at 0 to 3, so the scene must supply at least four entries for each,
    // in the same slot order as the abilities.
    const int32_t* cooldownLeft = scene.CooldownLeft();
    const int32_t* cooldownFull = scene.CooldownFull();
    const AbilitySet& abilities = Champion(scene.OwnChampion()).abilities;
    for (int slot = 0; slot < 4; ++slot) {
        const HudRect box = AbilityBox(slot, width, height);
        const int32_t left = box.x;
        const int32_t top = box.y;
        target.DrawRect(left, top, 50, 50, kBlack);
        // The model's own first icon where it has one; else the generic icon tinted by how the
        // ability is aimed.
        const std::string ownIcon = own.renderableName + "/ability_01_icon";
        // Only the first slot looks for an icon of the model's own; the other three use the tinted
        // generic one.
        if (slot == 0 && target.HasBitmap(ownIcon))
            target.DrawBitmap(static_cast<float>(left + 1), static_cast<float>(h - 109), 48.0f, 48.0f, ownIcon);
        else
            target.DrawBitmap(static_cast<float>(left + 1), static_cast<float>(h - 109), 48.0f, 48.0f, "GenericIcon",
                              TargetTint(abilities[static_cast<size_t>(slot)].target()));
        // A value of -1 means there is no cooldown to show, so no sweep is drawn. Otherwise 3000
        // left of 12000 gives 0.25, and the clamp holds odd pairs between 0 and 1.
        if (cooldownLeft[slot] != -1) {
            // A full cooldown of 0 or less has nothing to sweep.
            float fraction = cooldownFull[slot] > 0
                                 ? static_cast<float>(cooldownLeft[slot]) / static_cast<float>(cooldownFull[slot])
                                 : 0.0f;
            fraction = std::clamp(fraction, 0.0f, 1.0f);
            target.DrawCooldown(static_cast<float>(left + 1), static_cast<float>(h - 109), 48.0f, 48.0f, fraction);
        }
        // Drawn last so that the key letter stays readable over the icon and the sweep.
        target.DrawText(left, top, 50, 50, kKeyLetters[slot]);
    }
}

} // namespace Dravo
