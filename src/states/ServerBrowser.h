// The server browser: Refresh, a "Lan servers" checkbox and Back. With the box ticked, Refresh
// searches the local network (LanSearch) and lists the servers that answer below the box; a
// click on one connects to it as -connect does.
#pragma once
#include "app/IClientState.h"
#include "net/LanSearch.h"
#include "ui/GuiElement.h"

#include <memory>
#include <optional>

namespace Dravo {

class ServerBrowser : public IClientState {
public:
    // Each listed server is one row: name, players, lobby or match, round trip.
    static constexpr int32_t kRowLeft = 370;
    static constexpr int32_t kRowTop = 90;
    static constexpr int32_t kRowWidth = 560;
    static constexpr int32_t kRowHeight = 30;

    ServerBrowser(IClientStateHandler* handler, int32_t width, int32_t height);

    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
    void OnMouseDown(int32_t button) override;

    // The row under (x, y), an index into the search's servers; nullopt over no listed row.
    std::optional<std::size_t> FindRow(int32_t x, int32_t y) const;

    GuiElement root;
    GuiButton refreshButton;
    GuiButton backButton;
    GuiCheckbox lanCheckbox;
    std::unique_ptr<LanSearch> lanSearch; // from the first Refresh with the box ticked until it is unticked

private:
    void SearchLan();
    std::size_t VisibleRows() const;
};

} // namespace Dravo
