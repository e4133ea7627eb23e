// The settings menu: resolution drop-down list, window-mode and volume selectors, and Back.
// Changes go straight into the Client's Settings, which applies them at once.
#pragma once
#include "app/IClientState.h"
#include "app/Settings.h"
#include "ui/GuiElement.h"

namespace Dravo {

class SettingsMenu : public IClientState {
public:
    SettingsMenu(IClientStateHandler* handler, int32_t width, int32_t height, Settings* settings);

    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
    // Left button only: a list row, the current resolution, or the widgets.
    void OnMouseDown(int32_t button) override;
    // Keeps "Back" at the bottom right of the new size.
    void OnResize() override;

    Settings* settings;
    GuiElement root;
    GuiButton backButton;
    GuiSelector<WindowMode> windowModeSelector;
    // 0 to 100 % in steps of 10; a stored volume between steps shows the nearest one and stays
    // stored until a step is taken. A step sets master_volume at once (heard immediately).
    GuiSelector<int> volumeSelector;
    bool listOpen = false;
};

} // namespace Dravo
