/*
 * Keeps the newest chat lines in a queue and draws them, wrapped, above a text field that takes
 * the typing. Add cleans and appends a line, Update ages the lines, and Render uses those ages to
 * decide where to stop. Keys go to the field, whose callbacks, set in the constructor, close the
 * box and hand the text to onSend.
 */
#include "ui/ChatBox.h"

#include "common/Text.h"

#include <algorithm>

namespace Dravo {

namespace {

// One wrapped row of a line: characters [begin, end) of "Name: text".
struct Row {
    size_t begin = 0;
    size_t end = 0;
};

std::string Encode(const std::u32string& codes, size_t begin, size_t end)
{
    std::string out;
    for (size_t i = begin; i < end && i < codes.size(); ++i)
        out += EncodeUtf8(codes[i]);
    return out;
}

} // namespace

ChatBox::ChatBox()
{
    input.maxBytes = Networking::kChatFieldBytes;
    input.maxCharacters = Networking::kChatFieldBytes;
    // Closing comes first, so that a handler which opens the box again leaves it open. Close
    // clears the field, yet the text survives because TextField passes a copy.
    input.onSubmit = [this](const std::string& text) {
        Close();
        if (!text.empty() && onSend)
            onSend(text);
    };
    input.onCancel = [this] { Close(); };
}

void ChatBox::Add(std::string_view name, Color3 nameColor, std::string_view text)
{
    lines.push_back({CleanText(name, Networking::kNameFieldBytes, Networking::kNameCharacters), nameColor,
                     CleanText(text, Networking::kChatFieldBytes), kTextColor, 0.0f});
    while (lines.size() > kMaxLines)
        lines.pop_front();
}

void ChatBox::AddNotice(std::string_view text)
{
    Add({}, kNoticeColor, text);
    lines.back().textColor = kNoticeColor;
}

void ChatBox::Update(float frameTimeMs)
{
    // A negative frame time counts as zero, and each line gains the same amount, so older lines
    // stay at least as old as newer ones; the early stop in Render relies on that.
    for (ChatLine& line : lines)
        line.ageMs += std::max(frameTimeMs, 0.0f);
    input.Update(frameTimeMs);
}

void ChatBox::Open()
{
    open = true;
    input.SetText({});
    input.focused = true;
}

void ChatBox::Close()
{
    open = false;
    input.focused = false;
    input.SetText({});
}

bool ChatBox::OnKeyDown(uint8_t key)
{
    if (!open)
        return false;
    // The result is dropped: a key the field has no use for, or the Enter that just closed the
    // box, still counts as taken.
    input.OnKeyDown(key);
    return true;
}

bool ChatBox::OnText(const std::string& utf8)
{
    if (!open)
        return false;
    input.OnText(utf8);
    return true;
}

void ChatBox::Render(Renderer* renderer, int32_t left, int32_t top, int32_t width, int32_t height)
{
    int32_t bottom = top + height;
    if (open && height >= kInputHeight) {
        input.SetBounds(static_cast<float>(left), static_cast<float>(bottom - kInputHeight),
                        static_cast<float>(width), static_cast<float>(kInputHeight));
        input.Render(renderer);
        bottom -= kInputHeight + 2;
    }
    // At least one column, or the wrapping loop below would never advance.
    const size_t columns = static_cast<size_t>(std::max(width / Renderer::kTextAdvance, 1));
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (fade && !open && line->ageMs >= kShowMs)
            break; // older lines are older still
        const std::string prefix = line->name.empty() ? std::string() : line->name + ": ";
        const std::u32string codes = DecodeUtf8(prefix + line->text);
        const size_t named = DecodeUtf8(prefix).size();
        std::vector<Row> rows;
        // With 10 columns, 25 characters give [0, 10), [10, 20) and [20, 25).
        for (size_t begin = 0; begin < codes.size(); begin += columns)
            rows.push_back({begin, std::min(begin + columns, codes.size())});
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            if (bottom - kLineHeight < top)
                return;
            bottom -= kLineHeight;
            // The name's part of the row in its colour, the rest in the text's.
            const size_t split = std::clamp(named, row->begin, row->end);
            // With a prefix of 5 characters, row [0, 10) splits at 5, and row [10, 20) at its own
            // begin, so it is all text.
            const int32_t splitX = left + static_cast<int32_t>(split - row->begin) * Renderer::kTextAdvance;
            if (split > row->begin)
                renderer->DrawTextLine(left, bottom, splitX - left, kLineHeight, line->nameColor,
                                       Encode(codes, row->begin, split));
            if (row->end > split)
                renderer->DrawTextLine(splitX, bottom, left + width - splitX, kLineHeight, line->textColor,
                                       Encode(codes, split, row->end));
        }
    }
}

Color3 NameColorOfSlot(int32_t slot)
{
    return slot % 2 == 0 ? Color3{0.55f, 0.78f, 1.0f} : Color3{1.0f, 0.55f, 0.5f};
}

std::string SlotPlayerName(int32_t slot)
{
    // Widened before the addition, so that the largest slot does not overflow.
    return "Player " + std::to_string(static_cast<int64_t>(slot) + 1);
}

ChatInput ParseChatInput(std::string_view line)
{
    constexpr std::string_view kAll = "/all";
    // "/all hi" yields "hi"; "/all" alone yields an empty text, as min holds the start at 4, still
    // within the line; "/allow" goes whole to the team.
    if (line.size() >= kAll.size() && line.substr(0, kAll.size()) == kAll &&
        (line.size() == kAll.size() || line[kAll.size()] == ' '))
        return {Networking::ChatScope::All, std::string(line.substr(std::min(line.size(), kAll.size() + 1)))};
    return {Networking::ChatScope::Team, std::string(line)};
}

} // namespace Dravo
