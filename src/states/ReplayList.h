// The replays screen: the recorded matches of the replays folder, newest first (date, length,
// file size), one row each; a click on a row plays it, "Back" returns to the main menu. A replay
// that could not be played is named over the list with the reason.
#pragma once
#include "app/IClientState.h"
#include "replay/ReplayFolder.h"
#include "ui/GuiElement.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Dravo {

class ReplayList : public IClientState {
public:
    static constexpr int32_t kRowLeft = 50;
    static constexpr int32_t kRowTop = 90;
    static constexpr int32_t kRowWidth = 520;
    static constexpr int32_t kRowHeight = 30;

    // One listed replay as its row shows it.
    struct Row {
        std::filesystem::path path;
        std::string date;   // "2026-12-15 16:23" of the match start, or the file name
        std::string length; // "mm:ss", or "damaged"
        std::string size;   // "12.3 MB", "640 KB"
    };

    // Lists (and reads through, for the lengths) the replays of `folder`; `message` shows over
    // the list.
    ReplayList(IClientStateHandler* handler, int32_t width, int32_t height, std::string message = "",
               std::filesystem::path folder = kReplayFolder);

    void Update(float) override {}
    void Render(Renderer* renderer) override;
    // A row plays its replay; otherwise the click goes to the buttons.
    void OnMouseDown(int32_t button) override;

    // The row under (x, y); nullopt over none.
    std::optional<size_t> FindRow(int32_t x, int32_t y) const;
    const std::vector<Row>& Rows() const { return rows; }
    const std::string& Message() const { return message; }

    GuiElement root;
    GuiButton backButton;

private:
    size_t VisibleRows() const;

    std::string message;
    std::vector<Row> rows;
};

} // namespace Dravo
