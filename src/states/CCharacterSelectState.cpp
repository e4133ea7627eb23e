#include "states/CCharacterSelectState.h"

#include "app/KeyCodes.h"
#include "render/Renderer.h"

#include <algorithm>

namespace Dravo {

using namespace Networking;

CCharacterSelectState::CCharacterSelectState(std::unique_ptr<ClientNetworkManager> network,
                                             IClientStateHandler* handler, int32_t width, int32_t height)
    : IClientState(handler, width, height), network(std::move(network))
{
    handlers[CRemainingTimePacket::kType] = [](std::vector<uint8_t>) {};
    // The server starts the match from here just as from the lobby.
    handlers[LobbyGameStartPck::kType] = [this](std::vector<uint8_t>) {
        this->handler->StartGame(std::move(this->network));
    };
    this->network->Initialize(&handlers);

    root.SetBounds(0, 0, static_cast<float>(width), static_cast<float>(height));
    lockInButton.text = "Lock In";
    lockInButton.color = {0.2f, 0.6f, 0.2f};
    lockInButton.SetBounds(static_cast<float>(width) * 0.5f - 150, static_cast<float>(height - 150), 300, 80);
    lockInButton.onClick = [this] {
        if (this->network)
            this->network->Send(LobbyReadyCmd());
    };
    root.children = {&lockInButton};
    root.SetSounds(handler->GetSoundEffects());
}

CCharacterSelectState::~CCharacterSelectState() = default;

void CCharacterSelectState::Update(float frameTimeMs)
{
    // Clamped so that a jump of the system clock cannot overflow the counter.
    const double next = static_cast<double>(static_cast<float>(timeLeft) - frameTimeMs);
    timeLeft = static_cast<int32_t>(std::clamp(next, -2147483648.0, 2147483647.0));
    network->Update();
}

void CCharacterSelectState::Render(Renderer* renderer)
{
    root.Render(renderer);
    renderer->DrawText(width / 2 - 100, 50, 200, 20, std::to_string(timeLeft / 1000) + " s");
    renderer->DrawBitmap(static_cast<float>(width / 2 - 75), 100, 50, 50, "FootballPersonIcon");
    renderer->DrawText(width / 2 - 100, 150, 100, 100, "FootballPerson");
}

void CCharacterSelectState::OnMouseDown(int32_t button)
{
    if (button == MouseButton::Left)
        root.OnClick(mouseX, mouseY);
}

} // namespace Dravo
