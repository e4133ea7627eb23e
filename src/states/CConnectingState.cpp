#include "states/CConnectingState.h"

#include "app/KeyCodes.h"
#include "net/ClientNetworkManager.h"
#include "render/Renderer.h"
#include "states/Lobby.h"

namespace Dravo {

CConnectingState::CConnectingState(std::string address, IClientStateHandler* handler, int32_t width,
                                   int32_t height, uint16_t port)
    : IClientState(handler, width, height), address(std::move(address)), port(port),
      network(std::make_unique<ClientNetworkManager>())
{
    network->Initialize(nullptr);
    network->Connect(this->address, port);
}

CConnectingState::~CConnectingState() = default;

void CConnectingState::Update(float)
{
    network->Update();
    if (network->IsConnected())
        handler->SetState(std::make_unique<Lobby>(address, handler, width, height, port));
}

void CConnectingState::OnKeyDown(uint8_t key)
{
    if (key == Key::Escape)
        handler->GoToMainMenu();
}

void CConnectingState::Render(Renderer* renderer)
{
    renderer->DrawText(width / 2 - 100, height / 2 - 100, 200, 200, "Connecting to " + address + "...");
}

} // namespace Dravo
