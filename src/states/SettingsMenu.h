// The settings menu: the player's name, resolution drop-down list, window-mode, volume and
// frame-cap and render-quality selectors, and Back. Changes go straight into the Client's Settings, which applies them at
// once; the name when its field is left (Enter, a click elsewhere, leaving the menu).
#pragma once
#include "app/IClientState.h"
#include "app/Settings.h"
#include "ui/GuiElement.h"
#include "ui/TextField.h"

namespace Dravo {

class SettingsMenu : public IClientState {
public:
    SettingsMenu(IClientStateHandler* handler, int32_t width, int32_t height, Settings* settings);
    // Keeps a name still being edited.
    ~SettingsMenu() override;

    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
    // Left button only: a list row, the current resolution, or the widgets.
    void OnMouseDown(int32_t button) override;
    // While the name field is focused: its editing keys, Enter keeps the name, Escape restores it.
    void OnKeyDown(uint8_t key) override;
    void OnText(const std::string& utf8) override;
    // Keeps "Back" at the bottom right of the new size.
    void OnResize() override;

    Settings* settings;
    GuiElement root;
    GuiButton backButton;
    GuiSelector<WindowMode> windowModeSelector;
    // 0 to 100 % in steps of 10; a stored volume between steps shows the nearest one and stays
    // stored until a step is taken. A step sets master_volume at once (heard immediately).
    GuiSelector<int> volumeSelector;
    // frame_cap (app/FramePacer.h): Display, 60, 120, 144, Unlimited; a step holds at once.
    GuiSelector<int> frameCapSelector;
    // Auto (0), then 50 to 100 % in steps of 10; a stored percent between steps shows the
    // nearest one. A step sets render_quality and the renderer's quality at once.
    GuiSelector<int> renderQualitySelector;
    bool listOpen = false;
    TextField nameField; // 16 characters

private:
    // The field's name, cleaned, becomes player_name (one that cleans to nothing restores the
    // stored one); the field loses the focus.
    void KeepName();
};

} // namespace Dravo
