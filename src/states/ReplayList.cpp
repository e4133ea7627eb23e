/*
 * Builds the whole list once, in the constructor: MakeRow opens each replay that ListReplays finds
 * and turns it into ready-made strings, so drawing needs no file access. VisibleRows limits the
 * list to what fits in the window, and both Render and FindRow go by it, so a row that is not
 * drawn cannot be clicked. A click is tried against the rows first and reaches the buttons under
 * root only when it hits none.
 */
#include "states/ReplayList.h"

#include "render/Renderer.h"
#include "replay/ReplayFile.h"

#include <algorithm>
#include <ctime>

namespace Dravo {

namespace {

const Color3 kRowFrame{0.5f, 0.5f, 0.5f};
const Color3 kMessageColor{1.0f, 0.4f, 0.4f};

// Kilobytes round up, so a single byte shows as "1 KB". From 1 MB on, further digits are cut off:
// 1,600,000 bytes give 16,000,000 / 1,048,576 = 15 tenths, shown as "1.5 MB".
std::string FileSize(uintmax_t bytes)
{
    if (bytes < 1024 * 1024)
        return std::to_string((bytes + 1023) / 1024) + " KB";
    const uintmax_t tenths = bytes * 10 / (1024 * 1024);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

std::string LocalDate(int64_t ms)
{
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

ReplayList::Row MakeRow(const ReplayEntry& entry)
{
    // Starts out as the row of an unreadable replay, with the file name in the date column.
    // Reading and peeking both finish before date or length is set, so a ReplayError from either
    // leaves these defaults whole.
    ReplayList::Row row{entry.path, entry.name, "damaged", FileSize(entry.bytes)};
    try {
        const ReplaySummary summary = PeekReplay(ReadReplayFile(entry.path));
        row.date = LocalDate(summary.header.startTimeMs);
        row.length = FormatReplayTime(summary.lengthMs);
    } catch (const ReplayError&) {
        // Listed all the same: a click says why it cannot be played.
    }
    return row;
}

} // namespace

ReplayList::ReplayList(IClientStateHandler* handler, int32_t width, int32_t height, std::string message,
                       std::filesystem::path folder)
    : IClientState(handler, width, height), message(std::move(message))
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    root.SetBounds(0, 0, w, h);

    backButton.text = "Back";
    backButton.color = {0.4f, 0.4f, 0.4f};
    backButton.SetBounds(w - 400, h - 150, 300, 80);
    backButton.onClick = [this] { this->handler->GoToMainMenu(); };
    root.children = {&backButton};
    root.SetSounds(handler->GetSoundEffects());

    for (const ReplayEntry& entry : ListReplays(folder))
        rows.push_back(MakeRow(entry));
}

// Rows run from below the heading to the bottom of the window.
size_t ReplayList::VisibleRows() const
{
    // A height of 600 gives (600 - 20 - 90) / 30 = 16 rows. Without the lower bound of 0, a very
    // low window would give a negative count, which the cast to size_t would make huge.
    const int32_t room = std::max(0, (height - 20 - kRowTop) / kRowHeight);
    return std::min(rows.size(), static_cast<size_t>(room));
}

std::optional<size_t> ReplayList::FindRow(int32_t x, int32_t y) const
{
    // The test of y must come before the division, which rounds toward zero: y = 70 would give -20
    // / 30 = 0 and pass for the first row.
    if (x < kRowLeft || x >= kRowLeft + kRowWidth || y < kRowTop)
        return std::nullopt;
    const auto row = static_cast<size_t>((y - kRowTop) / kRowHeight);
    if (row >= VisibleRows())
        return std::nullopt;
    return row;
}

void ReplayList::Render(Renderer* renderer)
{
    renderer->DrawText(kRowLeft, 20, kRowWidth, 30, "Replays");
    if (!message.empty())
        renderer->DrawText(kRowLeft, 50, width - kRowLeft - 20, 30, kMessageColor, message);
    for (size_t i = 0; i < VisibleRows(); ++i) {
        const Row& row = rows[i];
        const int32_t y = kRowTop + static_cast<int32_t>(i) * kRowHeight;
        renderer->DrawRect(kRowLeft, y, kRowWidth, kRowHeight, kRowFrame);
        // The three columns, 260, 120 and 140 wide, add up to kRowWidth.
        renderer->DrawText(kRowLeft, y, 260, kRowHeight, row.date);
        renderer->DrawText(kRowLeft + 260, y, 120, kRowHeight, row.length);
        renderer->DrawText(kRowLeft + 380, y, 140, kRowHeight, row.size);
    }
    if (rows.empty())
        renderer->DrawText(kRowLeft, kRowTop, kRowWidth, kRowHeight, "No replays yet");
    root.Render(renderer);
}

void ReplayList::OnMouseDown(int32_t)
{
    if (std::optional<size_t> row = FindRow(mouseX, mouseY)) {
        handler->PlayReplay(rows[*row].path.string());
        return;
    }
    root.OnClick(mouseX, mouseY);
}

} // namespace Dravo
