#include "states/MainMenu.h"

#include "game/ClientContent.h"

#include <algorithm>
#include <cmath>

namespace Dravo {

namespace {

constexpr float kButtonWidth = 300;
constexpr float kButtonHeight = 80;
constexpr float kTopButtonY = 50;
// Server Browser, Settings and Replays stand this far apart, top to top, where there is room.
constexpr float kButtonStep = 130;

} // namespace

MainMenu::MainMenu(IClientStateHandler* handler, int32_t width, int32_t height, std::string notice)
    : IClientState(handler, width, height), notice(std::move(notice))
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    root.SetBounds(0, 0, w, h);
    label = handler->PlayerName();

    // Quit keeps its place at the bottom; in a short window the buttons above it close up,
    // spread evenly down to Quit, so that none reaches into the next (down to 480 high).
    const bool rejoin = handler->HasRejoinRecord();
    const float quitY = h - 150;
    const float step = std::min(kButtonStep, std::floor((quitY - kTopButtonY) / (rejoin ? 4.0f : 3.0f)));

    serverBrowserButton.text = "Server Browser";
    serverBrowserButton.color = {0.4f, 0.4f, 0.4f};
    serverBrowserButton.SetBounds(w - 400, kTopButtonY, kButtonWidth, kButtonHeight);
    serverBrowserButton.onClick = [this] { this->handler->GoToServerBrowser(); };

    settingsButton.text = "Settings";
    settingsButton.color = {0.4f, 0.4f, 0.4f};
    settingsButton.SetBounds(w - 400, kTopButtonY + step, kButtonWidth, kButtonHeight);
    settingsButton.onClick = [this] { this->handler->GoToSettingsMenu(); };

    replaysButton.text = "Replays";
    replaysButton.color = {0.4f, 0.4f, 0.4f};
    replaysButton.SetBounds(w - 400, kTopButtonY + 2 * step, kButtonWidth, kButtonHeight);
    replaysButton.onClick = [this] { this->handler->GoToReplays(""); };

    quitButton.text = "Quit";
    quitButton.color = {0.6f, 0.2f, 0.2f};
    quitButton.SetBounds(w - 400, quitY, kButtonWidth, kButtonHeight);
    quitButton.onClick = [this] { this->handler->SetState(nullptr); };

    root.children = {&serverBrowserButton, &settingsButton, &replaysButton, &quitButton};
    if (rejoin) {
        rejoinButton.text = "Rejoin match";
        rejoinButton.color = {0.2f, 0.5f, 0.2f};
        rejoinButton.SetBounds(w - 400, kTopButtonY + 3 * step, kButtonWidth, kButtonHeight);
        rejoinButton.onClick = [this] { this->handler->RejoinMatch(); };
        root.children.push_back(&rejoinButton);
    }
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
    // The name right of the icon, on its middle line; a long one is cut at 300 pixels.
    renderer->DrawTextLine(labelOffset + 124, 50, 300, 64, {1.0f, 1.0f, 1.0f}, label);
    if (!notice.empty())
        renderer->DrawTextLine(50, 130, 500, 32, {1.0f, 0.8f, 0.3f}, notice);
    root.Render(renderer);
}

void MainMenu::OnMouseDown(int32_t)
{
    root.OnClick(mouseX, mouseY);
}

} // namespace Dravo
