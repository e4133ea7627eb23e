/*
 * Connects to a server and shows the player slots, the Ready and Leave buttons and a chat until
 * the match moves on. Update drives the connection, and the handlers registered in the constructor
 * turn its packets into players and names, which Render draws. A click on a slot only sends a
 * request: the slot changes when the server's packet says so. This state owns the connection until
 * a remaining-time or game-start packet passes it to the next one.
 */
#include "states/Lobby.h"

#include "app/KeyCodes.h"
#include "app/Settings.h"
#include "common/Text.h"
#include "render/Renderer.h"
#include "states/ChatLines.h"

#include <algorithm>
#include <iostream>

namespace Dravo {

using namespace Networking;

Lobby::Lobby(std::string host, IClientStateHandler* handler, int32_t width, int32_t height, uint16_t port)
    : IClientState(handler, width, height)
{
    // The table is filled before the network gets its address and connects, so the first packet
    // already finds its handler. The handlers capture this and are valid only as long as the lobby
    // lives.
    handlers[LobbySlotPacket::kType] = [this](std::vector<uint8_t> b) { OnSlotUpdate(b); };
    handlers[CRemainingTimePacket::kType] = [this](std::vector<uint8_t> b) { OnRemainingTime(b); };
    handlers[LobbyGameStartPck::kType] = [this](std::vector<uint8_t> b) { OnGameStart(b); };
    handlers[LobbyPlayerLeftPacket::kType] = [this](std::vector<uint8_t> b) { OnPlayerLeft(b); };
    handlers[PlayerNamePacket::kType] = [this](std::vector<uint8_t> b) { OnPlayerName(b); };
    handlers[ChatPacket::kType] = [this](std::vector<uint8_t> b) { OnChat(b); };

    network = std::make_unique<ClientNetworkManager>();
    network->Initialize(&handlers);
    network->SetPlayerName(handler->PlayerName());
    network->Connect(host, port);

    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    root.SetBounds(0, 0, w, h);
    readyButton.text = "Ready";
    readyButton.color = {0.2f, 0.6f, 0.2f};
    readyButton.SetBounds(100, h - 150, 300, 80);
    readyButton.onClick = [this] {
        // The pointer is empty once the next state has taken the connection; a press then does
        // nothing.
        if (network)
            network->Send(LobbyReadyCmd());
    };
    leaveButton.text = "Leave";
    leaveButton.color = {0.6f, 0.2f, 0.2f};
    leaveButton.SetBounds(w - 400, h - 150, 300, 80);
    // Written with this-> because the constructor's parameter hides the member of the same name,
    // and the parameter is gone by the time of a click.
    leaveButton.onClick = [this] { this->handler->GoToMainMenu(); };
    root.children = {&readyButton, &leaveButton};
    root.SetSounds(handler->GetSoundEffects());

    chat.fade = false; // the lobby keeps its last lines on screen
    // Everyone in the lobby hears every line; "/all " is taken off as elsewhere.
    chat.onSend = [this](const std::string& line) {
        ChatCmd command;
        command.scope = ChatScope::All;
        command.text = ParseChatInput(line).text;
        // A line with no text left after parsing is not sent.
        if (network && !command.text.empty())
            network->Send(command);
    };
}

Lobby::~Lobby() = default;

// Two columns of five rows: even slots left, odd slots right, with 50 pixels at the sides and
// between the columns. At 1280 x 720, w is 565 and h is 56, so slot 3 lies at x 665, y 116. A
// height below 445 leaves h at 0 or less.
Lobby::SlotRect Lobby::SlotRectangle(int slot) const
{
    const int32_t w = (width - 150) / 2;
    const int32_t h = (height - 440) / 5;
    const int32_t x = slot % 2 == 0 ? 50 : w + 100;
    const int32_t y = (h + 10) * (slot / 2) + 50;
    return {x, y, w, h};
}

// The space between the last slot row and the buttons, which start 150 pixels above the bottom
// edge. At 1280 x 720 the slots end at 370, so the chat runs from 380 to 560, 10 pixels above the
// buttons.
Lobby::SlotRect Lobby::ChatRectangle() const
{
    const SlotRect last = SlotRectangle(kSlots - 1);
    const int32_t top = last.y + last.h + 10;
    return {50, top, width - 100, std::max(height - 160 - top, 0)};
}

std::string Lobby::NameOfSlot(int slot) const
{
    // The range is checked before indexing; an outside slot, an empty one or a player without a
    // name yet gets the slot's default name.
    const Player* player = slot >= 0 && slot < kSlots ? players[static_cast<size_t>(slot)].get() : nullptr;
    return player && !player->name.empty() ? player->name : SlotPlayerName(slot);
}

void Lobby::Update(float frameTimeMs)
{
    chat.Update(frameTimeMs);
    network->Update();
}

void Lobby::Render(Renderer* renderer)
{
    for (int i = 0; i < kSlots; ++i) {
        const SlotRect r = SlotRectangle(i);
        const Player* player = players[i].get();
        // Grey is a free slot, green a ready player, red one who is not ready.
        const Color3 fill = !player ? Color3{0.6f, 0.6f, 0.6f} : player->ready ? Color3{0, 1, 0} : Color3{1, 0, 0};
        renderer->FillRect(r.x, r.y, r.w, r.h, fill);
        renderer->DrawText(r.x, r.y, r.w, r.h, player ? NameOfSlot(i) : "Take slot");
    }
    root.Render(renderer);
    const SlotRect c = ChatRectangle();
    chat.Render(renderer, c.x, c.y, c.w, c.h);
}

void Lobby::OnMouseDown(int32_t button)
{
    if (button != MouseButton::Left)
        return;
    for (int i = 0; i < kSlots; ++i) {
        const SlotRect r = SlotRectangle(i);
        // The comparisons are strict, so a click exactly on a border hits no slot. Occupied slots
        // are requested too; the answer comes back through OnSlotUpdate.
        if (mouseX > r.x && mouseX < r.x + r.w && mouseY > r.y && mouseY < r.y + r.h) {
            LobbySlotPacket request;
            request.slot = i;
            network->Send(request);
        }
    }
    root.OnClick(mouseX, mouseY);
}

void Lobby::OnKeyDown(uint8_t key)
{
    ChatKey(chat, key, network.get());
}

void Lobby::OnText(const std::string& utf8)
{
    chat.OnText(utf8);
}

// Keeps each player id in at most one slot. A known player is updated and, if needed, moved: for a
// player in slot 2 and a packet naming slot 5, the entry goes to 5 and slot 2 becomes empty. An
// unknown id gets a new entry, replacing any occupant.
void Lobby::OnSlotUpdate(const std::vector<uint8_t>& bytes)
{
    LobbySlotPacket packet;
    packet.Deserialize(bytes);
    if (packet.slot < 0 || packet.slot >= kSlots) {
        std::cerr << "Dropped lobby slot packet with slot " << packet.slot << std::endl;
        return;
    }
    const auto slot = static_cast<size_t>(packet.slot);
    for (size_t i = 0; i < players.size(); ++i) {
        if (!players[i] || players[i]->id != packet.playerId)
            continue;
        players[i]->ready = packet.ready;
        // A displaced occupant is no longer shown anywhere.
        if (i != slot)
            players[slot] = std::move(players[i]);
        return;
    }
    // The name may have arrived before the slot; without one the player starts unnamed and
    // NameOfSlot falls back to the default.
    const auto named = names.find(packet.playerId);
    players[slot] = std::make_unique<Player>(
        Player{named == names.end() ? std::string() : named->second, packet.playerId, packet.ready});
}

// Empties the slot but leaves the entry in names, so the same id is named again if it returns.
void Lobby::OnPlayerLeft(const std::vector<uint8_t>& bytes)
{
    LobbyPlayerLeftPacket packet;
    packet.Deserialize(bytes);
    for (std::unique_ptr<Player>& player : players) {
        if (player && player->id == packet.id) {
            player.reset();
            return;
        }
    }
    // Nothing to do, and no reason to stop: the server may have sent it twice or too late.
    std::cerr << "Dropped lobby player-left packet for unknown player " << packet.id << std::endl;
}

void Lobby::OnPlayerName(const std::vector<uint8_t>& bytes)
{
    PlayerNamePacket packet;
    packet.Deserialize(bytes);
    const std::string name = CleanPlayerName(packet.name);
    // Returning here keeps the name the player had before.
    if (name.empty()) {
        std::cerr << "Dropped an empty name for player " << packet.playerId << std::endl;
        return;
    }
    // Stored even when no slot holds the player yet, for OnSlotUpdate to pick up later.
    names[packet.playerId] = name;
    for (std::unique_ptr<Player>& player : players)
        if (player && player->id == packet.playerId)
            player->name = name;
}

void Lobby::OnChat(const std::vector<uint8_t>& bytes)
{
    AddChatPacket(chat, bytes, [this](int slot) { return NameOfSlot(slot); }, std::cout, std::cerr);
}

// The time in the packet is not used here: its arrival is the signal to go to character select.
void Lobby::OnRemainingTime(const std::vector<uint8_t>& bytes)
{
    CRemainingTimePacket packet;
    packet.Deserialize(bytes);
    // The next state takes the connection over.
    handler->GoToCharacterSelect(std::move(network));
}

// Goes straight to the match with the same connection; the packet's content is not read.
void Lobby::OnGameStart(const std::vector<uint8_t>&)
{
    handler->StartGame(std::move(network));
}

} // namespace Dravo
