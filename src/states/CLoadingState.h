// First screen of every run: loads the game's assets, then moves on.
#pragma once
#include "app/IClientState.h"

#include <string>

namespace Dravo {

// Stand-in until archive loading exists: goes straight on to the main menu.
class CLoadingState : public IClientState {
public:
    CLoadingState(IClientStateHandler* handler, int32_t width, int32_t height, std::string connectAddress);

    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;

private:
    std::string connectAddress;
};

} // namespace Dravo
