#include "states/ServerBrowser.h"

namespace Dravo {

ServerBrowser::ServerBrowser(IClientStateHandler* handler, int32_t width, int32_t height)
    : IClientState(handler, width, height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    root.SetBounds(0, 0, w, h);

    refreshButton.text = "Refresh";
    refreshButton.color = {0.4f, 0.4f, 0.4f};
    refreshButton.SetBounds(50, 50, 300, 80);
    refreshButton.onClick = [this] {
        refreshButton.color = {0.2f, 0.2f, 0.2f};
        refreshButton.text = "Cancel";
    };

    backButton.text = "Back";
    backButton.color = {0.4f, 0.4f, 0.4f};
    backButton.SetBounds(w - 400, h - 150, 300, 80);
    backButton.onClick = [this] { this->handler->GoToMainMenu(); };

    lanCheckbox.SetBounds(370, 50, 20, 20);

    root.children = {&refreshButton, &backButton, &lanCheckbox};
}

void ServerBrowser::Update(float) {}

void ServerBrowser::Render(Renderer* renderer)
{
    renderer->DrawText(static_cast<int32_t>(lanCheckbox.x) + 30, static_cast<int32_t>(lanCheckbox.y), 100, 20,
                       "Lan servers");
    root.Render(renderer);
}

void ServerBrowser::OnMouseDown(int32_t)
{
    root.OnClick(mouseX, mouseY);
}

} // namespace Dravo
