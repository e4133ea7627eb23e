// The lobby: ten slots in two columns mirroring the server's slot announcements, "Ready" and
// "Leave". It opens the match connection and hands it on to character select or the match.
#pragma once
#include "app/IClientState.h"
#include "net/ClientNetworkManager.h"
#include "ui/GuiElement.h"

#include <array>
#include <memory>
#include <string>

namespace Dravo {

struct Player {
    std::string name;
    uint64_t id = 0;
    bool ready = false;
};

class Lobby : public IClientState {
public:
    static constexpr int kSlots = 10;

    Lobby(std::string host, IClientStateHandler* handler, int32_t width, int32_t height, uint16_t port = 23119);
    // A connection that was not handed on (the player left) closes with the lobby.
    ~Lobby() override;

    void Update(float frameTimeMs) override; // services the connection once
    void Render(Renderer* renderer) override;
    // Left button: a slot request for a slot strictly under the mouse, then the buttons.
    void OnMouseDown(int32_t button) override;

    // The slot's rectangle: two columns of five rows.
    struct SlotRect {
        int32_t x, y, w, h;
    };
    SlotRect SlotRectangle(int slot) const;

    // Packet handlers (bytes as received, header first).
    void OnSlotUpdate(const std::vector<uint8_t>& bytes);
    // A player the lobby does not hold: one line on standard error, nothing else.
    void OnPlayerLeft(const std::vector<uint8_t>& bytes);
    void OnRemainingTime(const std::vector<uint8_t>& bytes);
    void OnGameStart(const std::vector<uint8_t>& bytes);

    // The slots' players (null for an empty slot).
    std::array<std::unique_ptr<Player>, kSlots> players;
    GuiElement root;
    GuiButton readyButton;
    GuiButton leaveButton;
    ClientNetworkManager* Network() const { return network.get(); }

private:
    PacketHandlerTable handlers;
    std::unique_ptr<ClientNetworkManager> network; // moved to the next state at hand-over
};

} // namespace Dravo
