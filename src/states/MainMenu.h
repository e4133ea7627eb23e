// The main menu: the screen after loading when no server was given.
#pragma once
#include "app/IClientState.h"

namespace Dravo {

// Stand-in until the widgets exist: shows the game's name; closing the window ends the run.
class MainMenu : public IClientState {
public:
    MainMenu(IClientStateHandler* handler, int32_t width, int32_t height);

    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
};

} // namespace Dravo
