#include "states/MainMenu.h"

#include "game/ClientContent.h"

namespace Dravo {

MainMenu::MainMenu(IClientStateHandler* handler, int32_t width, int32_t height)
    : IClientState(handler, width, height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    root.SetBounds(0, 0, w, h);

    serverBrowserButton.text = "Server Browser";
    serverBrowserButton.color = {0.4f, 0.4f, 0.4f};
    serverBrowserButton.SetBounds(w - 400, 50, 300, 80);
    serverBrowserButton.onClick = [this] { this->handler->GoToServerBrowser(); };

    settingsButton.text = "Settings";
    settingsButton.color = {0.4f, 0.4f, 0.4f};
    settingsButton.SetBounds(w - 400, 180, 300, 80);
    settingsButton.onClick = [this] { this->handler->GoToSettingsMenu(); };

    replaysButton.text = "Replays";
    replaysButton.color = {0.4f, 0.4f, 0.4f};
    replaysButton.SetBounds(w - 400, 310, 300, 80);
    replaysButton.onClick = [this] { this->handler->GoToReplays(""); };

    quitButton.text = "Quit";
    quitButton.color = {0.6f, 0.2f, 0.2f};
    quitButton.SetBounds(w - 400, h - 150, 300, 80);
    quitButton.onClick = [this] { this->handler->SetState(nullptr); };

    root.children = {&serverBrowserButton, &settingsButton, &replaysButton, &quitButton};
    root.SetSounds(handler->GetSoundEffects());
}

void MainMenu::Update(float)
{
    if (quitButton.Contains(mouseX, mouseY))
        handler->SetCursorType(CursorType::WhiteArrow);
}

void MainMenu::Render(Renderer* renderer)
{
    renderer->DrawMap(kMapModel.name);
    renderer->DrawBitmap(50, 50, 64, 64, "GenericIcon");
    renderer->DrawText(labelOffset + 50, 50, 200, 50, label);
    root.Render(renderer);
}

void MainMenu::OnMouseDown(int32_t)
{
    root.OnClick(mouseX, mouseY);
}

} // namespace Dravo
