// Shows "Connecting to <host>..." until the server answers, then opens the lobby; Escape gives
// up and returns to the main menu. To rejoin a running match it asks, once the server has
// answered the Hello with Rejoin, for the slot of its secret: accepted, the match takes the
// connection over; refused (or a server that cannot, or no answer in time), the handler hears.
#pragma once
#include "app/IClientState.h"
#include "net/ClientNetworkManager.h"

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
    // The same, to take back the slot of `secret` in the match running there.
    CConnectingState(const Networking::RejoinKey& secret, std::string address, IClientStateHandler* handler,
                     int32_t width, int32_t height, uint16_t port);
    ~CConnectingState() override; // closes this state's own connection

    // How long a rejoin may take from the start of connecting to the server's answer.
    static constexpr float kRejoinWaitMs = 10000;

    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
    void OnKeyDown(uint8_t key) override;

private:
    void UpdateRejoin(float frameTimeMs);
    void OnRejoinResult(const std::vector<uint8_t>& bytes);
    void Refuse();

    std::optional<Networking::RejoinKey> rejoinSecret;
    bool rejoinSent = false;
    bool wasConnected = false;
    bool finished = false; // the rejoin's outcome has been handed on
    float waitedMs = 0;
    PacketHandlerTable handlers;
    std::string address;
    uint16_t port;
    std::unique_ptr<ClientNetworkManager> network;
};

} // namespace Dravo
