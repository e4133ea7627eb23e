// What the match draws over the scene: the overlay above each targetable unit, then the
// heads-up display (clock, own health bar, ability boxes with cooldowns and their tooltips) and
// the target cursor; with the roster also the own portrait, level, experience, gold and items,
// the gold gained floating up, and a panel on the champion under the cursor. And the F3 panel
// of frame and network figures.
#pragma once
#include "game/Champions.h"
#include "match/Shop.h"
#include "ui/GuiElement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Dravo {

class GameObject;
class IClientStateHandler;
class MatchScene;
class Renderer;

// The plate of a champion whose name is not known (the original single champion).
constexpr const char* kDefaultPlateName = "Vantrel";

// Draws the overlay of a targetable object: name plate (`name`, cut to fit) and level box
// (when it has one), the health bar in its team colour and the bar outline, 450 units above its
// feet, projected with the renderer's camera onto a W x H frame. maxHealth 0 draws an empty
// bar. The bar is green for the player's own side and red for the other once `ownTeam` is
// known; before that, red for team 1 and green for any other.
void DrawOverlay(Renderer& renderer, const GameObject& object, int32_t width, int32_t height,
                 std::optional<int32_t> ownTeam = {}, std::string_view name = kDefaultPlateName);

// What a champion's plate says: its slot's name (through the score messages), for the own
// champion `ownName` when that is all there is, else its champion's name once the server named
// it, else kDefaultPlateName.
std::string PlateName(const MatchScene& scene, const GameObject& unit, const std::string& ownName);

// The panel of frame and network figures in the top-left corner: a black box kStatsPanelWidth
// pixels wide holding one text line every kStatsLineHeight pixels, each centred in its row.
constexpr int32_t kStatsPanelWidth = 230;
constexpr int32_t kStatsLineHeight = 18;
void DrawStatsPanel(Renderer& renderer, const std::vector<std::string>& lines);

// What the HUD shows besides the scene.
struct HudInputs {
    uint64_t framesApplied = 0; // the clock: 60 frames a second
    int32_t mouseX = 0;         // the cursor
    int32_t mouseY = 0;
    bool cameraLocked = false; // shows the "Camera locked" hint
    bool cursorOnMinimap = false; // the minimap covers the units under it: no target cursor
    bool roster = false;       // the server speaks the roster: portrait, level, gold and items
    bool shopButton = false;   // the "Shop" button (a live match with the roster)
    bool cursorOnShop = false; // the shop window covers the units under it
    std::string ownName{};     // the name the player gave; empty when none
};

// The match clock's text for the frames played (60 a second): "mm:ss".
std::string MatchClockText(uint64_t framesApplied);

// Where the HUD's parts lie on a W x H frame (fixed sizes along the bottom edge, centred across).
HudRect AbilityBox(int32_t slot, int32_t width, int32_t height);
HudRect InventoryBox(int32_t slot, int32_t width, int32_t height);
HudRect ShopButtonBox(int32_t width, int32_t height);
// The inventory slot under (x, y), if any.
std::optional<int32_t> InventorySlotAt(int32_t x, int32_t y, int32_t width, int32_t height);

// The lines of an ability's tooltip at champion level `level`: its key and name, its
// description, then its numbers (damage or amount, range, radius, cooldown, duration, percent)
// where it has them.
std::vector<std::string> AbilityTooltip(const AbilityRow& ability, int32_t slot, int32_t level);

class Hud {
public:
    // The handler shows the red target cursor while the mouse is over an enemy.
    explicit Hud(IClientStateHandler& handler);

    // Overlays of every targetable unit, then the HUD and the kill feed, on a W x H frame; once
    // the match is over, the banner over everything.
    void Draw(Renderer& renderer, const MatchScene& scene, const HudInputs& inputs, int32_t width, int32_t height);
    // A click at (x, y) once the match is over: "Continue" returns to the main menu. True when
    // it hit the button.
    bool ClickBanner(int32_t x, int32_t y);
    // A left click on the "Shop" button (while it shows): true, with the click sound.
    bool ClickShopButton(int32_t x, int32_t y);

private:
    // The centred "Victory" or "Defeat" with "Continue" below it.
    void DrawBanner(Renderer& renderer, bool victory, int32_t width, int32_t height);

    void DrawAbilities(Renderer& renderer, const MatchScene& scene, const GameObject& own, int32_t width,
                       int32_t height);
    // Portrait, level box, experience bar, gold, the six item slots and the "Shop" button.
    void DrawGrowth(Renderer& renderer, const MatchScene& scene, const HudInputs& inputs, int32_t width,
                    int32_t height);
    void DrawAbilityTooltip(Renderer& renderer, const MatchScene& scene, const HudInputs& inputs, int32_t width,
                            int32_t height);

    IClientStateHandler& handler;
    GuiButton continueButton;
    GuiButton shopButton;
    bool shopButtonShown = false;
    bool bannerShown = false; // the button has been placed and drawn
};

} // namespace Dravo
