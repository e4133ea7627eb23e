// What the match draws over the scene: the overlay above each targetable unit, then the
// heads-up display (clock, own health bar, ability boxes with cooldowns) and the target cursor.
#pragma once
#include <cstdint>

namespace Dravo {

class GameObject;
class IClientStateHandler;
class MatchScene;
class Renderer;

// Draws the overlay of a targetable object: name plate and level box (when it has one), the
// health bar in its team colour and the bar outline, 450 units above its feet, projected with
// the renderer's camera onto a W x H frame. maxHealth 0 draws an empty bar.
void DrawOverlay(Renderer& renderer, const GameObject& object, int32_t width, int32_t height);

class Hud {
public:
    // The handler shows the red target cursor while the mouse is over an enemy.
    explicit Hud(IClientStateHandler& handler) : handler(handler) {}

    // Overlays of every targetable unit, then the HUD, on a W x H frame; the clock shows the
    // match time from the frames applied (60 a second); (mouseX, mouseY) is the cursor.
    void Draw(Renderer& renderer, const MatchScene& scene, uint64_t framesApplied, int32_t mouseX,
              int32_t mouseY, int32_t width, int32_t height);

private:
    void DrawAbilities(Renderer& renderer, const MatchScene& scene, const GameObject& own, int32_t width,
                       int32_t height);

    IClientStateHandler& handler;
};

} // namespace Dravo
