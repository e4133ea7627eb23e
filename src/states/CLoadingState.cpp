#include "states/CLoadingState.h"

#include "render/Renderer.h"

namespace Dravo {

CLoadingState::CLoadingState(IClientStateHandler* handler, int32_t width, int32_t height,
                             std::string connectAddress)
    : IClientState(handler, width, height), connectAddress(std::move(connectAddress))
{
}

void CLoadingState::Update(float)
{
    handler->GoToMainMenu();
}

void CLoadingState::Render(Renderer* renderer)
{
    renderer->DrawText(width / 2 - 50, height / 2 - 50, 100, 100, "Loading Assets...");
}

} // namespace Dravo
