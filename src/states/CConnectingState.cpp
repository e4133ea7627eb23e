/*
 * Waits for a server to answer and then moves on, in one of two ways. A plain connect only finds
 * out that the server is there: the lobby is given the address, not this connection. A rejoin
 * sends its secret and hands the live connection to the match when accepted. Each rejoin ends
 * once, through OnRejoinResult or Refuse, and finished guards that.
 */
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
    // No handlers are needed, as this connection only shows that the server answers.
    network->Initialize(nullptr);
    network->Connect(this->address, port);
}

CConnectingState::CConnectingState(const Networking::RejoinKey& secret, std::string address,
                                   IClientStateHandler* handler, int32_t width, int32_t height, uint16_t port)
    : IClientState(handler, width, height), rejoinSecret(secret), address(std::move(address)), port(port),
      network(std::make_unique<ClientNetworkManager>())
{
    // Registered before connecting, so the answer finds its handler.
    handlers[Networking::RejoinResultPacket::kType] = [this](std::vector<uint8_t> b) { OnRejoinResult(b); };
    network->Initialize(&handlers);
    network->Connect(this->address, port);
}

CConnectingState::~CConnectingState() = default;

void CConnectingState::Update(float frameTimeMs)
{
    if (!network)
        return; // handed over to the match
    network->Update();
    if (rejoinSecret) {
        UpdateRejoin(frameTimeMs);
        return;
    }
    if (network->IsConnected())
        handler->SetState(std::make_unique<Lobby>(address, handler, width, height, port));
}

void CConnectingState::UpdateRejoin(float frameTimeMs)
{
    // Checked again because network->Update() may just have delivered the answer, which sets
    // finished and can move the connection away.
    if (finished || !network)
        return;
    waitedMs += frameTimeMs;
    if (network->IsConnected()) {
        // Tells a connection that was lost from one not yet made; the latter just keeps waiting.
        wasConnected = true;
    } else if (wasConnected) {
        Refuse(); // the server let the connection go without an answer
        return;
    }
    if (!rejoinSent && network->IsConnected()) {
        if (network->ServerKnows(Networking::Features::Rejoin)) {
            Networking::RejoinCmd command;
            command.secret = *rejoinSecret;
            // Stays false when Send reports failure, so the next update tries again.
            rejoinSent = network->Send(command);
        } else if (network->ServerFeatures() != 0) {
            Refuse(); // a server that answered without Rejoin cannot take anyone back
            return;
        }
    }
    // The time spent connecting counts too, as waitedMs grows from the first update.
    if (waitedMs >= kRejoinWaitMs)
        Refuse();
}

void CConnectingState::OnRejoinResult(const std::vector<uint8_t>& bytes)
{
    if (finished)
        return;
    Networking::RejoinResultPacket result;
    result.Deserialize(bytes);
    if (result.result != static_cast<uint32_t>(Networking::RejoinOutcome::Accepted)) {
        Refuse();
        return;
    }
    finished = true;
    handler->StartGame(std::move(network));
}

void CConnectingState::Refuse()
{
    finished = true;
    handler->RejoinRefused();
}

void CConnectingState::OnKeyDown(uint8_t key)
{
    if (key == Key::Escape)
        handler->GoToMainMenu();
}

void CConnectingState::Render(Renderer* renderer)
{
    const std::string what = rejoinSecret ? "Rejoining the match on " : "Connecting to ";
    renderer->DrawText(width / 2 - 100, height / 2 - 100, 200, 200, what + address + "...");
}

} // namespace Dravo
