// Shows "Connecting to <host>..." until the server answers, then opens the lobby; Escape gives
// up and returns to the main menu.
#pragma once
#include "app/IClientState.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Dravo {

class ClientNetworkManager;

class CConnectingState : public IClientState {
public:
    // Starts the connection; network start-up errors leave the constructor.
    CConnectingState(std::string address, IClientStateHandler* handler, int32_t width, int32_t height,
                     uint16_t port = 23119);
    ~CConnectingState() override; // closes this state's own connection

    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
    void OnKeyDown(uint8_t key) override;

private:
    std::string address;
    uint16_t port;
    std::unique_ptr<ClientNetworkManager> network;
};

} // namespace Dravo
