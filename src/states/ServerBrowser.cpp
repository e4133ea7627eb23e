/*
 * Shows the servers a LanSearch has found and joins the one that is clicked. Refresh starts the
 * search through SearchLan, Update polls it once per call, and Render and FindRow read its server
 * list afresh each time, so rows appear as answers come in. While there is no search lanSearch is
 * null and VisibleRows answers 0, so FindRow finds nothing and OnMouseDown can use the search
 * without a test of its own.
 */
#include "states/ServerBrowser.h"

#include "states/CConnectingState.h"

#include <algorithm>

namespace Dravo {

namespace {

// How long "Searching..." shows before an empty list says that nobody answered.
constexpr std::int64_t kSearchMs = 1000;

const Color3 kRowFrame{0.5f, 0.5f, 0.5f};

} // namespace

ServerBrowser::ServerBrowser(IClientStateHandler* handler, int32_t width, int32_t height)
    : IClientState(handler, width, height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    root.SetBounds(0, 0, w, h);

    refreshButton.text = "Refresh";
    refreshButton.color = {0.4f, 0.4f, 0.4f};
    refreshButton.SetBounds(50, 50, 300, 80);
    refreshButton.onClick = [this] {
        refreshButton.color = {0.2f, 0.2f, 0.2f};
        refreshButton.text = "Cancel";
        if (lanCheckbox.ticked)
            SearchLan();
    };

    backButton.text = "Back";
    backButton.color = {0.4f, 0.4f, 0.4f};
    backButton.SetBounds(w - 400, h - 150, 300, 80);
    backButton.onClick = [this] { this->handler->GoToMainMenu(); };

    lanCheckbox.SetBounds(370, 50, 20, 20);

    root.children = {&refreshButton, &backButton, &lanCheckbox};
    root.SetSounds(handler->GetSoundEffects());
}

void ServerBrowser::SearchLan()
{
    // A repeated Refresh starts the existing search object again instead of making a second one.
    // When Start fails the object is dropped, and Render then shows neither rows nor a message.
    if (!lanSearch)
        lanSearch = std::make_unique<LanSearch>();
    if (!lanSearch->Start(DefaultLanTargets()))
        lanSearch.reset();
}

void ServerBrowser::Update(float)
{
    // Unticking the box ends the search: its socket closes and the list empties.
    if (!lanCheckbox.ticked)
        lanSearch.reset();
    if (lanSearch)
        lanSearch->Poll();
}

// Rows run from below the checkbox down to the Back button, never over it.
std::size_t ServerBrowser::VisibleRows() const
{
    if (!lanSearch)
        return 0;
    // A height of 600 gives (600 - 150 - 90) / 30 = 12 rows. The 150 matches the Back button's
    // distance from the bottom, so the two must change together.
    const int32_t room = std::max(0, (height - 150 - kRowTop) / kRowHeight);
    return std::min(lanSearch->Servers().size(), static_cast<std::size_t>(room));
}

std::optional<std::size_t> ServerBrowser::FindRow(int32_t x, int32_t y) const
{
    // The box is tested here as well because a click can untick it before the next Update drops
    // the search. The test of y keeps points just above the list from rounding to row 0.
    if (!lanCheckbox.ticked || x < kRowLeft || x >= kRowLeft + kRowWidth || y < kRowTop)
        return std::nullopt;
    const auto row = static_cast<std::size_t>((y - kRowTop) / kRowHeight);
    if (row >= VisibleRows())
        return std::nullopt;
    return row;
}

void ServerBrowser::Render(Renderer* renderer)
{
    renderer->DrawText(static_cast<int32_t>(lanCheckbox.x) + 30, static_cast<int32_t>(lanCheckbox.y), 100, 20,
                       "Lan servers");
    if (lanCheckbox.ticked && lanSearch) {
        const std::vector<LanServer>& servers = lanSearch->Servers();
        for (std::size_t i = 0; i < VisibleRows(); ++i) {
            const LanServer& server = servers[i];
            const int32_t y = kRowTop + static_cast<int32_t>(i) * kRowHeight;
            renderer->DrawRect(kRowLeft, y, kRowWidth, kRowHeight, kRowFrame);
            renderer->DrawText(kRowLeft, y, 300, kRowHeight, server.name);
            renderer->DrawText(kRowLeft + 300, y, 70, kRowHeight,
                               std::to_string(server.players) + "/" + std::to_string(server.maxPlayers));
            renderer->DrawText(kRowLeft + 370, y, 80, kRowHeight,
                               server.state == Networking::LanGameState::Lobby ? "lobby" : "match");
            renderer->DrawText(kRowLeft + 450, y, 110, kRowHeight, std::to_string(server.roundTripMs) + " ms");
        }
        if (servers.empty()) {
            // A search without an elapsed time counts as just begun and shows "Searching...".
            const bool searching = lanSearch->ElapsedMs().value_or(0) < kSearchMs;
            renderer->DrawText(kRowLeft, kRowTop, kRowWidth, kRowHeight,
                               searching ? "Searching..." : "No servers found");
        }
    }
    root.Render(renderer);
}

void ServerBrowser::OnMouseDown(int32_t)
{
    if (std::optional<std::size_t> row = FindRow(mouseX, mouseY)) {
        // The reference points into the search's own list, so it is used only within this click
        // and not kept.
        const LanServer& server = lanSearch->Servers()[*row];
        if (SoundEffects* sounds = handler->GetSoundEffects())
            sounds->PlaySound(Sounds::kClick);
        // The new state is built completely, from the server's address and port, before SetState
        // is called. The return follows at once, so no member of this state is used after the
        // change and the click does not also reach the buttons.
        handler->SetState(std::make_unique<CConnectingState>(server.address, handler, width, height, server.gamePort));
        return;
    }
    root.OnClick(mouseX, mouseY);
}

} // namespace Dravo
