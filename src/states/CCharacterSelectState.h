// Character select: one character to lock in, and the seconds left until the match.
#pragma once
#include "app/IClientState.h"
#include "net/ClientNetworkManager.h"
#include "ui/GuiElement.h"

#include <memory>

namespace Dravo {

class CCharacterSelectState : public IClientState {
public:
    // Takes the lobby's connection over.
    CCharacterSelectState(std::unique_ptr<ClientNetworkManager> network, IClientStateHandler* handler, int32_t width,
                          int32_t height);
    ~CCharacterSelectState() override;

    // Counts down (below zero too), then services the connection once.
    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
    void OnMouseDown(int32_t button) override;

    int32_t timeLeft = 10000; // milliseconds
    GuiElement root;
    GuiButton lockInButton;

private:
    PacketHandlerTable handlers;
    std::unique_ptr<ClientNetworkManager> network; // moved to the match at hand-over
};

} // namespace Dravo
