/*
 * Runs the screen between lobby and match: it counts down, keeps the picks and names the server
 * sends, and draws them. The packet handlers set in the constructor fill tables indexed by slot,
 * which drawing, chat and hit tests read. A click or Lock In only sends a command; the screen
 * shows the result once a pick state packet comes back. Slots of equal parity form a team, so
 * everything about teammates waits for ownSlot. When the match starts the connection moves on to
 * it, which is why several methods check network first.
 */
#include "states/CCharacterSelectState.h"

#include "app/KeyCodes.h"
#include "app/Settings.h"
#include "game/ClientContent.h"
#include "render/Renderer.h"
#include "states/ChatLines.h"

#include <algorithm>
#include <iostream>

namespace Dravo {

using namespace Networking;

namespace {

constexpr Color3 kText{1.0f, 1.0f, 1.0f};
constexpr Color3 kDimText{0.45f, 0.45f, 0.45f};
constexpr Color3 kRoleText{0.8f, 0.8f, 0.7f};
constexpr Color3 kDimTint{0.3f, 0.3f, 0.3f};
constexpr Color3 kCard{0.14f, 0.14f, 0.18f};
constexpr Color3 kChosenCard{0.28f, 0.26f, 0.12f};
constexpr Color3 kChosenFrame{1.0f, 0.85f, 0.2f};
constexpr Color3 kLockedFrame{0.2f, 0.9f, 0.2f};
constexpr Color3 kRow{0.12f, 0.12f, 0.16f};
constexpr Color3 kOwnRow{0.14f, 0.2f, 0.32f};
constexpr int32_t kNameHeight = 24;
constexpr int32_t kRoleHeight = 56; // three lines of the 15-pixel face

// A frame two pixels thick just inside `r`.
void Frame(Renderer* renderer, const CCharacterSelectState::Rect& r, Color3 color)
{
    renderer->DrawRect(r.x, r.y, r.w, r.h, color);
    // The inner outline is one pixel in on each side: a frame 100 wide at x 10 gets a second one
    // 98 wide at x 11.
    renderer->DrawRect(r.x + 1, r.y + 1, r.w - 2, r.h - 2, color);
}

} // namespace

CCharacterSelectState::CCharacterSelectState(std::unique_ptr<ClientNetworkManager> network,
                                             IClientStateHandler* handler, int32_t width, int32_t height)
    : IClientState(handler, width, height), network(std::move(network))
{
    // A server that repeats the remaining time keeps the countdown true to its own clock.
    handlers[CRemainingTimePacket::kType] = [this](std::vector<uint8_t> bytes) {
        CRemainingTimePacket remaining;
        remaining.Deserialize(bytes);
        // A negative time becomes 0, and 5000000 becomes 3600000.
        timeLeft = std::clamp(remaining.remainingTime, 0, kMaxCountdownMs);
    };
    handlers[PickStatePacket::kType] = [this](std::vector<uint8_t> b) { OnPickState(b); };
    handlers[PlayerNamePacket::kType] = [this](std::vector<uint8_t> b) { OnPlayerName(b); };
    handlers[ChatPacket::kType] = [this](std::vector<uint8_t> b) { OnChat(b); };
    // The server starts the match from here just as from the lobby.
    handlers[LobbyGameStartPck::kType] = [this](std::vector<uint8_t>) {
        // Gives the connection away, so from here on this state no longer owns one.
        this->handler->StartGame(std::move(this->network));
    };
    // The table is filled before it is passed on. The parameter of the same name was already moved
    // from, so the member has to be reached through this->.
    this->network->Initialize(&handlers);

    root.SetBounds(0, 0, static_cast<float>(width), static_cast<float>(height));
    lockInButton.text = "Lock In";
    lockInButton.color = {0.2f, 0.6f, 0.2f};
    // Centred, 300 wide: in a window of 1280 by 720 it covers x 490 to 790 and y 570 to 650.
    // ChatRect takes its right edge from this position.
    lockInButton.SetBounds(static_cast<float>(width) * 0.5f - 150, static_cast<float>(height - 150), 300, 80);
    lockInButton.onClick = [this] { OnLockIn(); };
    root.children = {&lockInButton};
    root.SetSounds(handler->GetSoundEffects());

    chat.fade = false;
    chat.onSend = [this](const std::string& line) {
        const ChatInput input = ParseChatInput(line);
        if (input.text.empty() || !this->network)
            return;
        ChatCmd command;
        command.scope = input.scope;
        command.text = input.text;
        this->network->Send(command);
    };
}

CCharacterSelectState::~CCharacterSelectState() = default;

void CCharacterSelectState::Update(float frameTimeMs)
{
    // Clamped so that a jump of the system clock cannot overflow the counter.
    const double next = static_cast<double>(static_cast<float>(timeLeft) - frameTimeMs);
    // The limits are doubles because a float cannot hold 2147483647 and would round it up, out of
    // the range of int32_t. The cast drops the fraction: 10000 less a frame of 16.5 ms gives 9983.
    timeLeft = static_cast<int32_t>(std::clamp(next, -2147483648.0, 2147483647.0));
    chat.Update(frameTimeMs);
    network->Update();
}

bool CCharacterSelectState::ShowsRoster() const
{
    // False without a connection too, so callers may use network once this returns true.
    return network && network->ServerKnows(Features::Roster);
}

// ---- Picks ----------------------------------------------------------------------------------

void CCharacterSelectState::OnPickState(const std::vector<uint8_t>& bytes)
{
    PickStatePacket packet;
    packet.Deserialize(bytes);
    // Checked before the slot is used as an index; a dropped packet cannot set ownSlot either.
    if (packet.slot < 0 || packet.slot >= kSlots) {
        std::cerr << "Dropped pick state for slot " << packet.slot << std::endl;
        return;
    }
    // An empty result means either the explicit "no champion" value, which clears the pick, or an
    // unknown id, which is dropped and leaves the old pick in place.
    const std::optional<ChampionId> champion = FindChampion(packet.champion);
    if (!champion && packet.champion != PickStatePacket::kNoChampion) {
        std::cerr << "Dropped pick state of slot " << packet.slot << " with champion " << packet.champion
                  << std::endl;
        return;
    }
    // Set once, by the first accepted packet; later packets for other slots leave it alone.
    if (!ownSlot)
        ownSlot = packet.slot;
    picks[static_cast<size_t>(packet.slot)] = {champion, packet.locked != 0};
}

// ---- Names and chat -------------------------------------------------------------------------

void CCharacterSelectState::OnPlayerName(const std::vector<uint8_t>& bytes)
{
    PlayerNamePacket packet;
    packet.Deserialize(bytes);
    if (packet.slot < 0 || packet.slot >= kSlots) {
        std::cerr << "Dropped name for slot " << packet.slot << std::endl;
        return;
    }
    const auto slot = static_cast<size_t>(packet.slot);
    // Taken anew from each packet, so a slot can change between bot and player.
    bots[slot] = packet.playerId == 0;
    names[slot] = CleanPlayerName(packet.name);
}

std::string CCharacterSelectState::NameOfSlot(int slot) const
{
    // Numbers outside the tables get the generic name instead of being used as an index.
    if (slot < 0 || slot >= kSlots)
        return SlotPlayerName(slot);
    const auto index = static_cast<size_t>(slot);
    // Checked before the stored name, so a name sent along with a bot is not shown.
    if (bots[index])
        return "Bot";
    // A name is empty when none has come or when cleaning left nothing of it.
    return names[index].empty() ? SlotPlayerName(slot) : names[index];
}

void CCharacterSelectState::OnChat(const std::vector<uint8_t>& bytes)
{
    // The lookup runs against the current tables, so a line is labelled with the name known when
    // it arrives.
    AddChatPacket(chat, bytes, [this](int slot) { return NameOfSlot(slot); }, std::cout, std::cerr);
}

void CCharacterSelectState::OnKeyDown(uint8_t key)
{
    ChatKey(chat, key, network.get());
}

void CCharacterSelectState::OnText(const std::string& utf8)
{
    chat.OnText(utf8);
}

bool CCharacterSelectState::IsTaken(ChampionId champion) const
{
    // Without the own slot the team is unknown, so no champion counts as taken.
    if (!ownSlot)
        return false;
    auto takenByTeammate = [this](ChampionId c) {
        // Steps through the slots of the own parity: own slot 3 checks 1, 5, 7 and 9. A pick
        // counts even when it is not locked yet.
        for (int slot = *ownSlot % 2; slot < kSlots; slot += 2) {
            if (slot != *ownSlot && picks[static_cast<size_t>(slot)].champion == c)
                return true;
        }
        return false;
    };
    // Once every champion is taken in the team, the last player may repeat one.
    const bool all = std::all_of(kChampions.begin(), kChampions.end(),
                                 [&](const ChampionRow& row) { return takenByTeammate(row.id); });
    // A team has only four other slots, so the exception can apply only with a roster of at most
    // four champions.
    return !all && takenByTeammate(champion);
}

void CCharacterSelectState::OnLockIn()
{
    if (!network)
        return;
    // Applies to the roster only: on the original screen there is nothing to choose, and the
    // command goes out at once.
    if (ShowsRoster() && !(ownSlot && PickOfSlot(*ownSlot).champion)) {
        askedToChoose = true; // the server would refuse it
        return;
    }
    // Nothing is marked locked here; that comes with the locked flag of a later pick state.
    network->Send(LobbyReadyCmd());
}

// ---- Layout ---------------------------------------------------------------------------------
// Everything in proportion to the window: the team on the left quarter, the grid of cards to
// its right, "Lock In" at the bottom as on the original screen.

CCharacterSelectState::Rect CCharacterSelectState::CardRect(ChampionId champion) const
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float left = w * 0.31f;
    const float gap = w * 0.015f;
    // The cards and the gaps between them share 66% of the width, so the grid runs from 31% to 97%
    // of the window.
    const float cardW = (w * 0.66f - gap * (kChampionCount - 1)) / kChampionCount;
    // The portrait is square, so the tighter of card width and window height decides. At height
    // 720 the height allows 172 pixels, which makes a card 172 + 8 + 24 + 56 = 260 high.
    const int32_t side = static_cast<int32_t>(std::min(cardW - 8, h * 0.24f));
    // The enum value is the column, so ids must run from 0 without gaps for the grid to be filled.
    const auto index = static_cast<float>(static_cast<int>(champion));
    return {static_cast<int32_t>(left + index * (cardW + gap)), static_cast<int32_t>(h * 0.15f),
            static_cast<int32_t>(cardW), side + 8 + kNameHeight + kRoleHeight};
}

CCharacterSelectState::Rect CCharacterSelectState::TeamRowRect(int index) const
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // At height 720 a row is 64 high and rows are 70 apart: row 0 starts at 108, row 4 at 388.
    const int32_t rowH = static_cast<int32_t>(h * 0.09f);
    return {static_cast<int32_t>(w * 0.03f), static_cast<int32_t>(h * 0.15f) + index * (rowH + 6),
            static_cast<int32_t>(w * 0.25f), rowH};
}

CCharacterSelectState::Rect CCharacterSelectState::ChatRect() const
{
    const Rect last = TeamRowRect(kSlots / 2 - 1);
    const int32_t top = last.y + last.h + 12;
    const int32_t right = static_cast<int32_t>(lockInButton.x) - 20;
    // Held at zero so that a small window gives an empty box, not a negative size. At 1280 by 720
    // the chat starts at x 38, y 464 and is 432 by 236.
    return {last.x, top, std::max(right - last.x, 0), std::max(height - 20 - top, 0)};
}

// ---- Drawing --------------------------------------------------------------------------------

void CCharacterSelectState::Render(Renderer* renderer)
{
    if (ShowsRoster())
        RenderRoster(renderer);
    else
        RenderOriginal(renderer);
    const Rect c = ChatRect();
    chat.Render(renderer, c.x, c.y, c.w, c.h);
}

// One champion, its caption in a box wide enough for the whole word, beside its icon.
void CCharacterSelectState::RenderOriginal(Renderer* renderer)
{
    root.Render(renderer);
    // The division cuts towards zero: 1999 ms shows "1 s", -500 ms shows "0 s" and -1500 ms shows
    // "-1 s".
    renderer->DrawText(width / 2 - 100, 50, 200, 20, std::to_string(timeLeft / 1000) + " s");
    renderer->DrawBitmap(static_cast<float>(width / 2 - 75), 100, 50, 50, "FootballPersonIcon");
    renderer->DrawText(width / 2 - 20, 100, 180, 50, "FootballPerson");
}

void CCharacterSelectState::RenderRoster(Renderer* renderer)
{
    const bool ownLocked = ownSlot && PickOfSlot(*ownSlot).locked;
    // The own choice as a roster index, -1 for none.
    const int ownChoice = ownSlot && PickOfSlot(*ownSlot).champion ? static_cast<int>(*PickOfSlot(*ownSlot).champion) : -1;
    const char* ownName = ownChoice >= 0 ? kChampions[static_cast<size_t>(ownChoice)].name : "";
    // Set before root draws the button, and again on every frame, so it follows the locked flag.
    lockInButton.color = ownLocked ? Color3{0.35f, 0.35f, 0.35f} : Color3{0.2f, 0.6f, 0.2f};
    root.Render(renderer);
    renderer->DrawText(width / 2 - 100, 50, 200, 20, std::to_string(timeLeft / 1000) + " s");

    // The grid of champions.
    const Rect first = CardRect(ChampionId::Knight);
    const Rect last = CardRect(static_cast<ChampionId>(kChampionCount - 1));
    renderer->DrawText(first.x, first.y - 30, last.x + last.w - first.x, 24, "Choose your champion");
    for (const ChampionRow& row : kChampions) {
        const Rect r = CardRect(row.id);
        const bool chosen = ownChoice == static_cast<int>(row.id);
        const bool taken = IsTaken(row.id);
        renderer->FillRect(r.x, r.y, r.w, r.h, chosen ? kChosenCard : kCard);
        // Undoes the sum in CardRect to get the portrait's side back; change both together.
        const int32_t side = r.h - 8 - kNameHeight - kRoleHeight;
        renderer->DrawBitmap(static_cast<float>(r.x + (r.w - side) / 2), static_cast<float>(r.y + 4),
                             static_cast<float>(side), static_cast<float>(side), LookOf(row.id).portrait,
                             taken ? kDimTint : Color3{1, 1, 1});
        renderer->DrawText(r.x, r.y + side + 8, r.w, kNameHeight, taken ? kDimText : kText, row.name);
        renderer->DrawText(r.x + 4, r.y + side + 8 + kNameHeight, r.w - 8, kRoleHeight, taken ? kDimText : kRoleText,
                           row.role);
        if (chosen)
            Frame(renderer, r, ownLocked ? kLockedFrame : kChosenFrame);
    }

    // What to do next.
    std::string hint = "Choose a champion, then Lock In";
    // The red hint lasts only while nothing is chosen: the branches below replace both text and
    // colour.
    Color3 hintColor = askedToChoose ? Color3{1.0f, 0.4f, 0.3f} : kText;
    if (ownLocked) {
        hint = "Locked in: " + std::string(ownName);
        hintColor = kLockedFrame;
    } else if (ownChoice >= 0) {
        hint = std::string(ownName) + " chosen: Lock In to play it";
        hintColor = kText;
    }
    renderer->DrawText(first.x, first.y + first.h + 16, last.x + last.w - first.x, 24, hintColor, hint);

    // The team's slots with their picks, the own one highlighted.
    if (!ownSlot)
        return;
    const Rect top = TeamRowRect(0);
    renderer->DrawText(top.x, top.y - 30, top.w, 24, "Your team");
    for (int index = 0; index < kSlots / 2; ++index) {
        // Own slot 3 lists slots 1, 3, 5, 7 and 9, so the player's row is not always the first.
        const int slot = *ownSlot % 2 + 2 * index;
        const SlotPick& pick = PickOfSlot(slot);
        const Rect r = TeamRowRect(index);
        renderer->FillRect(r.x, r.y, r.w, r.h, slot == *ownSlot ? kOwnRow : kRow);
        const int32_t side = r.h - 8;
        if (pick.champion)
            renderer->DrawBitmap(static_cast<float>(r.x + 4), static_cast<float>(r.y + 4), static_cast<float>(side),
                                 static_cast<float>(side), LookOf(*pick.champion).portrait);
        const char* name = pick.champion ? Champion(*pick.champion).name : "...";
        const int32_t markW = 76;
        // The 76 pixels at the right are left for the "Locked" mark. In a row 320 wide and 64 high
        // the text runs from 64 to 240, just where the mark begins.
        renderer->DrawText(r.x + side + 8, r.y, r.w - side - 12 - markW, r.h / 2, pick.champion ? kText : kDimText,
                           name);
        // The name takes the mark's room too until the slot locks in.
        renderer->DrawTextLine(r.x + side + 8, r.y + r.h / 2, r.w - side - 12 - (pick.locked ? markW : 0), r.h / 2,
                               NameColorOfSlot(slot), NameOfSlot(slot));
        if (pick.locked) {
            renderer->DrawText(r.x + r.w - markW - 4, r.y, markW, r.h, kLockedFrame, "Locked");
            Frame(renderer, r, kLockedFrame);
        }
    }
}

void CCharacterSelectState::OnMouseDown(int32_t button)
{
    if (button != MouseButton::Left)
        return;
    // After locking in, the cards no longer react.
    const bool ownLocked = ownSlot && PickOfSlot(*ownSlot).locked;
    if (ShowsRoster() && !ownLocked) {
        for (const ChampionRow& row : kChampions) {
            // Uses the same rectangles as the drawing, so the clickable area is exactly the card
            // on screen.
            if (CardRect(row.id).Contains(mouseX, mouseY) && !IsTaken(row.id)) {
                PickChampionCmd pick;
                pick.value = static_cast<int32_t>(row.id);
                // picks is not touched here: the card is highlighted once the server's pick state
                // arrives.
                network->Send(pick);
                askedToChoose = false;
            }
        }
    }
    // Reached after a card click and on the original screen too, so Lock In works in both.
    root.OnClick(mouseX, mouseY);
}

} // namespace Dravo
