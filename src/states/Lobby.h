// The lobby: ten slots in two columns mirroring the server's slot announcements with the
// players' names, the chat, "Ready" and "Leave". It opens the match connection and hands it on
// to character select or the match.
#pragma once
#include "app/IClientState.h"
#include "net/ClientNetworkManager.h"
#include "ui/ChatBox.h"
#include "ui/GuiElement.h"

#include <array>
#include <map>
#include <memory>
#include <string>

namespace Dravo {

struct Player {
    std::string name; // empty until the server names the player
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
    // Enter opens the chat line (a notice instead when the server has no chat); while it is
    // open every key and character goes to it.
    void OnKeyDown(uint8_t key) override;
    void OnText(const std::string& utf8) override;

    // The slot's rectangle: two columns of five rows.
    struct SlotRect {
        int32_t x, y, w, h;
    };
    SlotRect SlotRectangle(int slot) const;
    // The rectangle of the chat, between the slots and the buttons.
    SlotRect ChatRectangle() const;
    // The name a slot shows: its player's, or "Player N" when none came (or the slot is empty).
    std::string NameOfSlot(int slot) const;

    // Packet handlers (bytes as received, header first).
    void OnSlotUpdate(const std::vector<uint8_t>& bytes);
    // A player the lobby does not hold: one line on standard error, nothing else.
    void OnPlayerLeft(const std::vector<uint8_t>& bytes);
    void OnRemainingTime(const std::vector<uint8_t>& bytes);
    void OnGameStart(const std::vector<uint8_t>& bytes);
    // A player's name, kept by player id so that it follows the player from slot to slot.
    void OnPlayerName(const std::vector<uint8_t>& bytes);
    // A chat line: the sender's name in its team's colour; the server's own lines as notices.
    void OnChat(const std::vector<uint8_t>& bytes);

    // The slots' players (null for an empty slot).
    std::array<std::unique_ptr<Player>, kSlots> players;
    GuiElement root;
    GuiButton readyButton;
    GuiButton leaveButton;
    ChatBox chat;
    std::map<uint64_t, std::string> names; // player id -> cleaned name
    ClientNetworkManager* Network() const { return network.get(); }

private:
    PacketHandlerTable handlers;
    std::unique_ptr<ClientNetworkManager> network; // moved to the next state at hand-over
};

} // namespace Dravo
