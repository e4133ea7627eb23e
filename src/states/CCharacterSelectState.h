// Character select: with a server that knows the roster, the champions as a grid of portraits
// to choose from, the team's picks and "Lock In"; with one that does not, the one original
// champion. The seconds left until the match count down on both; the team's players show by
// name, and the chat works as in the lobby (to the team, "/all" to everyone).
#pragma once
#include "app/IClientState.h"
#include "game/Champions.h"
#include "net/ClientNetworkManager.h"
#include "ui/ChatBox.h"
#include "ui/GuiElement.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace Dravo {

class CCharacterSelectState : public IClientState {
public:
    static constexpr int kSlots = 10;

    // Takes the lobby's connection over.
    CCharacterSelectState(std::unique_ptr<ClientNetworkManager> network, IClientStateHandler* handler, int32_t width,
                          int32_t height);
    ~CCharacterSelectState() override;

    // Counts down (below zero too), then services the connection once.
    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
    // Left button: a champion's card chooses it (roster only), then the buttons.
    void OnMouseDown(int32_t button) override;
    // Enter opens the chat line (a notice when the server has no chat); while it is open every
    // key and character goes to it.
    void OnKeyDown(uint8_t key) override;
    void OnText(const std::string& utf8) override;

    // A slot's pick as the server last told it.
    struct SlotPick {
        std::optional<ChampionId> champion;
        bool locked = false;
    };
    // A PickState packet: the slot's pick. The first one names the player's own slot (the
    // server sends the own slot first). Out-of-range slots and champions are dropped with a line.
    void OnPickState(const std::vector<uint8_t>& bytes);
    // A PlayerName packet: the slot's name (a bot, player id 0, shows "Bot" here).
    void OnPlayerName(const std::vector<uint8_t>& bytes);
    // A chat line: the sender's name in its team's colour; the server's own lines as notices.
    void OnChat(const std::vector<uint8_t>& bytes);
    // What the slot's row and chat lines call its player: the name the server sent, "Bot" for a
    // bot, else "Player N".
    std::string NameOfSlot(int slot) const;

    // True when the server knows the roster: the grid is shown and picks are sent.
    bool ShowsRoster() const;
    std::optional<int> OwnSlot() const { return ownSlot; }
    const SlotPick& PickOfSlot(int slot) const { return picks[static_cast<size_t>(slot)]; }
    // A champion a teammate has chosen: dimmed, not clickable (unless every one is taken).
    bool IsTaken(ChampionId champion) const;

    struct Rect {
        int32_t x, y, w, h;
        bool Contains(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    };
    // The champion's card in the grid: portrait, name under it, role under that.
    Rect CardRect(ChampionId champion) const;
    // The team list's row `index` (0 to 4, the team's slots in order).
    Rect TeamRowRect(int index) const;
    // The chat, below the team's rows, left of "Lock In".
    Rect ChatRect() const;

    int32_t timeLeft = 10000; // milliseconds
    static constexpr int32_t kMaxCountdownMs = 3600000; // a remaining time beyond an hour is not believed
    GuiElement root;
    GuiButton lockInButton;
    ChatBox chat;

private:
    void RenderOriginal(Renderer* renderer);
    void RenderRoster(Renderer* renderer);
    void OnLockIn();

    PacketHandlerTable handlers;
    std::unique_ptr<ClientNetworkManager> network; // moved to the match at hand-over
    std::array<SlotPick, kSlots> picks{};
    std::optional<int> ownSlot;
    std::array<std::string, kSlots> names{}; // cleaned; empty: none came
    std::array<bool, kSlots> bots{};
    bool askedToChoose = false; // Lock In was pressed before any choice
};

} // namespace Dravo
