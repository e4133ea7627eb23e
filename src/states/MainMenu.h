// The main menu: map backdrop, icon, the player's name and the buttons Server Browser, Settings, Replays and Quit;
// "Rejoin match" too while a match the player left is remembered.
#pragma once
#include "app/IClientState.h"
#include "ui/GuiElement.h"

#include <string>

namespace Dravo {

class MainMenu : public IClientState {
public:
    // `notice`: a line shown under the name (why the last attempt to rejoin failed).
    MainMenu(IClientStateHandler* handler, int32_t width, int32_t height, std::string notice = "");

    // Shows cursor 1 while the mouse rests over Quit.
    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
    // Any button: a click at the last mouse position.
    void OnMouseDown(int32_t button) override;

    GuiElement root;
    GuiButton serverBrowserButton;
    GuiButton settingsButton;
    GuiButton replaysButton; // below Settings: the list of recorded matches
    GuiButton quitButton;
    GuiButton rejoinButton; // among the buttons only while the handler remembers a match
    std::string notice;
    int32_t labelOffset = 0; // the label sits beside the icon, starting at x 124
    std::string label;       // the player's name
};

} // namespace Dravo
