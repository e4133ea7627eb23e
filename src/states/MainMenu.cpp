#include "states/MainMenu.h"

#include "render/Renderer.h"

namespace Dravo {

MainMenu::MainMenu(IClientStateHandler* handler, int32_t width, int32_t height)
    : IClientState(handler, width, height)
{
}

void MainMenu::Update(float) {}

void MainMenu::Render(Renderer* renderer)
{
    renderer->DrawText(width / 2 - 150, height / 2 - 25, 300, 50, "Vantrel's MOBA Game");
}

} // namespace Dravo
