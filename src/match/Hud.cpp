#include "match/Hud.h"

#include "app/IClientState.h"
#include "match/MatchScene.h"
#include "match/Picking.h"
#include "render/Renderer.h"

#include <algorithm>
#include <string>

namespace Dravo {

namespace {

constexpr Color3 kBlack{0.0f, 0.0f, 0.0f};
constexpr float kOverlayHeight = 450.0f; // above the object's feet
constexpr int32_t kBarWidth = 100;

std::string TwoDigits(int64_t value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

} // namespace

// Screen coordinates are truncated toward zero when handed to the 2D operations.
void DrawOverlay(Renderer& renderer, const GameObject& object, int32_t width, int32_t height,
                 std::optional<int32_t> ownTeam)
{
    const Float3 anchor{object.position[0], object.position[1] + kOverlayHeight, object.position[2]};
    const Point2 screen = ProjectToScreen(renderer.camera, width, height, anchor);
    const float sx = screen.x;
    const float sy = screen.y;
    auto px = [](float v) { return TruncToPixel(v); };

    int32_t barHeight = 5;
    if (object.hasNameplate) {
        renderer.DrawText(px(sx - 50), px(sy - 50), 100, 50, "Vantrel");
        renderer.FillRect(px(sx - 71), px(sy - 12), 20, 20, kBlack);
        renderer.DrawText(px(sx - 71), px(sy - 12), 20, 20, "1");
        renderer.FillRect(px(sx - 50), px(sy - 10), kBarWidth, 15, kBlack);
        barHeight = 15;
    }

    const float fraction = object.maxHealth == 0
                               ? 0.0f
                               : static_cast<float>(object.health) / static_cast<float>(object.maxHealth);
    const bool enemy = ownTeam ? object.team != *ownTeam : object.team == 1;
    const Color3 teamColor = enemy ? Color3{1.0f, 0.0f, 0.0f} : Color3{0.0f, 1.0f, 0.0f};
    renderer.FillRect(px(sx - 50), px(sy - 10), TruncToPixel(fraction * kBarWidth), barHeight, teamColor);
    renderer.DrawRect(px(sx - 51), px(sy - 11), kBarWidth + 2, barHeight + 2, kBlack);
}

void DrawStatsPanel(Renderer& renderer, const std::vector<std::string>& lines)
{
    constexpr int32_t kMargin = 8;  // from the window's corner
    constexpr int32_t kPadding = 2; // above the first line and below the last
    const auto count = static_cast<int32_t>(lines.size());
    renderer.FillRect(kMargin, kMargin, kStatsPanelWidth, count * kStatsLineHeight + 2 * kPadding, kBlack);
    for (int32_t row = 0; row < count; ++row)
        renderer.DrawText(kMargin, kMargin + kPadding + row * kStatsLineHeight, kStatsPanelWidth, kStatsLineHeight,
                          lines[static_cast<size_t>(row)]);
}

Hud::Hud(IClientStateHandler& handler) : handler(handler)
{
    continueButton.text = "Continue";
    continueButton.color = {0.4f, 0.4f, 0.4f};
    continueButton.onClick = [this] { this->handler.GoToMainMenu(); };
    continueButton.SetSounds(handler.GetSoundEffects());
}

void Hud::Draw(Renderer& target, const MatchScene& scene, const HudInputs& inputs, int32_t width, int32_t height)
{
    for (const auto& [id, unit] : scene.Units())
        if (unit->targetable)
            DrawOverlay(target, *unit, width, height, scene.OwnTeam());

    const int32_t cx = width / 2;
    const int32_t h = height;

    const auto seconds = static_cast<int64_t>(static_cast<double>(inputs.framesApplied) / 60.0);
    const std::string clockText = TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60);
    target.FillRect(cx - 50, 10, 100, 20, kBlack);
    target.DrawText(cx - 50, 10, 100, 20, clockText);
    if (inputs.cameraLocked)
        target.DrawText(cx - 75, 32, 150, 20, "Camera locked");

    if (const std::optional<int32_t> winner = scene.WinningTeam()) {
        DrawBanner(target, scene.OwnTeam() == winner, width, height);
        return;
    }

    const GameObject* own = scene.OwnUnit();
    if (!own) {
        if (scene.IsOwnUnitDown()) {
            target.FillRect(cx - 201, h - 51, 402, 27, kBlack);
            target.DrawText(cx - 200, h - 50, 400, 25, "Respawning...");
        }
        return;
    }

    const float health = own->maxHealth == 0
                             ? 0.0f
                             : static_cast<float>(own->health) / static_cast<float>(own->maxHealth);
    target.FillRect(cx - 201, h - 51, 402, 27, kBlack);
    target.FillRect(cx - 200, h - 50, TruncToPixel(health * 400.0f), 25, Color3{0.0f, 0.5f, 0.0f});
    target.DrawText(cx - 200, h - 50, 400, 25, std::to_string(own->health) + "/" + std::to_string(own->maxHealth));

    DrawAbilities(target, scene, *own, width, height);

    // The red target cursor while the mouse is over an enemy that can be targeted.
    const Ray ray = MouseRay(target.camera, width, height, inputs.mouseX, inputs.mouseY);
    const auto isEnemy = [&](const GameObject& unit) { return unit.targetable && unit.team != own->team; };
    if (!inputs.cursorOnMinimap && scene.FindUnitOnRay(ray, isEnemy))
        handler.SetCursorType(CursorType::RedCrosshair);
}

void Hud::DrawBanner(Renderer& target, bool victory, int32_t width, int32_t height)
{
    const int32_t cx = width / 2;
    const int32_t cy = height / 2;
    target.FillRect(cx - 200, cy - 110, 400, 80, kBlack);
    target.DrawText(cx - 200, cy - 110, 400, 80, victory ? "Victory" : "Defeat");
    // Placed where it is drawn, so that it follows the window's size.
    continueButton.SetBounds(static_cast<float>(cx - 150), static_cast<float>(cy), 300, 80);
    continueButton.Render(&target);
    bannerShown = true;
}

bool Hud::ClickBanner(int32_t x, int32_t y)
{
    if (!bannerShown || !continueButton.Contains(x, y))
        return false;
    continueButton.OnClick(x, y);
    return true;
}

// The four ability boxes: icon, cooldown sweep and key letter.
void Hud::DrawAbilities(Renderer& target, const MatchScene& scene, const GameObject& own, int32_t width,
                        int32_t height)
{
    static constexpr int32_t kBoxOffsets[4] = {-115, -55, 5, 65};
    static constexpr const char* kKeyLetters[4] = {"Q", "W", "E", "R"};
    const int32_t cx = width / 2;
    const int32_t h = height;
    const int32_t* cooldownLeft = scene.CooldownLeft();
    const int32_t* cooldownFull = scene.CooldownFull();
    for (int slot = 0; slot < 4; ++slot) {
        const int32_t left = cx + kBoxOffsets[slot];
        const int32_t top = h - 110;
        target.DrawRect(left, top, 50, 50, kBlack);
        const std::string icon = slot == 0 ? own.renderableName + "/ability_01_icon" : "GenericIcon";
        target.DrawBitmap(static_cast<float>(left + 1), static_cast<float>(h - 109), 48.0f, 48.0f, icon);
        if (cooldownLeft[slot] != -1) {
            // A full cooldown of 0 or less has nothing to sweep.
            float fraction = cooldownFull[slot] > 0
                                 ? static_cast<float>(cooldownLeft[slot]) / static_cast<float>(cooldownFull[slot])
                                 : 0.0f;
            fraction = std::clamp(fraction, 0.0f, 1.0f);
            target.DrawCooldown(static_cast<float>(left + 1), static_cast<float>(h - 109), 48.0f, 48.0f, fraction);
        }
        target.DrawText(left, top, 50, 50, kKeyLetters[slot]);
    }
}

} // namespace Dravo
