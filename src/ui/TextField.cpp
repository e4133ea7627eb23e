/*
 * Edits and draws one line of UTF-8 text. The caret and the scroll position count characters while
 * the string counts bytes, so each edit goes through ByteOffsetOfCharacter to find where to cut or
 * insert. Edits only move the caret; the scroll position catches up in FirstVisibleCharacter when
 * the field is next drawn.
 */
#include "ui/TextField.h"

#include "common/Text.h"

#include <algorithm>

namespace Dravo {

size_t ByteOffsetOfCharacter(std::string_view text, size_t index)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. In "aéb", whose é
        // takes two bytes, index 2 skips the second of them and returns offset 3.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters == index)
            return i;
        ++characters;
    }
    return text.size();
}

void TextField::SetText(std::string_view value)
{
    // The limits are read here, so they must be set before the text; lowering them later does not
    // shorten it.
    text = CleanText(value, maxBytes, maxCharacters);
    caret = CountCharacters(text);
    blinkMs = 0.0f;
}

bool TextField::OnText(const std::string& utf8)
{
    const std::string typed = CleanText(utf8, SIZE_MAX); // cut nothing: too long is refused whole
    // With 15 of 16 characters used, pasting two changes nothing rather than inserting the first.
    if (typed.empty() || text.size() + typed.size() > maxBytes ||
        CountCharacters(text) + CountCharacters(typed) > maxCharacters)
        return false;
    text.insert(ByteOffsetOfCharacter(text, caret), typed);
    caret += CountCharacters(typed);
    blinkMs = 0.0f;
    return true;
}

bool TextField::OnKeyDown(uint8_t key)
{
    const size_t length = CountCharacters(text);
    // Both text and caret are public, so the caret may lie past the end of a text replaced from
    // outside.
    caret = std::min(caret, length);
    switch (key) {
    case EditKey::Enter:
        if (onSubmit) {
            const std::string submitted = text; // the callback may change or destroy the field
            onSubmit(submitted);
        }
        // Returns at once instead of breaking out to the blink reset, because the callback may
        // have destroyed the field; Escape does the same.
        return true;
    case EditKey::Escape:
        if (onCancel)
            onCancel();
        return true;
    case EditKey::Backspace:
        if (caret > 0) {
            const size_t from = ByteOffsetOfCharacter(text, caret - 1);
            // The length is the distance between two character offsets: in "aé" with the caret at
            // 2, bytes 1 to 3 go, the whole é.
            text.erase(from, ByteOffsetOfCharacter(text, caret) - from);
            --caret;
        }
        break;
    case EditKey::Delete:
        if (caret < length) {
            const size_t from = ByteOffsetOfCharacter(text, caret);
            text.erase(from, ByteOffsetOfCharacter(text, caret + 1) - from);
        }
        break;
    case EditKey::Left:
        // The caret is unsigned, so stepping left from 0 would wrap to a huge value.
        caret -= caret > 0 ? 1 : 0;
        break;
    case EditKey::Right:
        caret += caret < length ? 1 : 0;
        break;
    case EditKey::Home:
        caret = 0;
        break;
    case EditKey::End:
        caret = length;
        break;
    default:
        return false;
    }
    blinkMs = 0.0f;
    return true;
}

void TextField::Update(float frameTimeMs)
{
    blinkMs += std::max(frameTimeMs, 0.0f);
    // Keeps the remainder so the rhythm holds after a long frame: 1150 ms becomes 150, and the
    // caret is shown.
    while (blinkMs >= 2.0f * kBlinkMs)
        blinkMs -= 2.0f * kBlinkMs;
}

size_t TextField::VisibleCharacters() const
{
    const int32_t inner = static_cast<int32_t>(width) - 2 * kPadding;
    return static_cast<size_t>(std::max(inner / Renderer::kTextAdvance, 1));
}

// The caret sits before character `caret`; it must fall on one of the visible places, and the
// last place is kept for a caret at the end of a full box.
size_t TextField::FirstVisibleCharacter()
{
    const size_t visible = VisibleCharacters();
    caret = std::min(caret, CountCharacters(text));
    // With 10 visible places and scroll 0, a caret at 10 moves scroll to 1, which puts the caret
    // in column 9, the last. This needs at least one visible place; with none, scroll would pass
    // the caret.
    if (caret < scroll)
        scroll = caret;
    else if (caret >= scroll + visible)
        scroll = caret - visible + 1;
    return scroll;
}

void TextField::Render(Renderer* renderer)
{
    const auto ix = static_cast<int32_t>(x);
    const auto iy = static_cast<int32_t>(y);
    const auto iw = static_cast<int32_t>(width);
    const auto ih = static_cast<int32_t>(height);
    renderer->FillRect(ix, iy, iw, ih, {0.08f, 0.08f, 0.1f});
    renderer->DrawRect(ix, iy, iw, ih, focused ? Color3{0.95f, 0.9f, 0.6f} : Color3{0.45f, 0.45f, 0.5f});

    const int32_t textLeft = ix + kPadding;
    const int32_t textWidth = std::max(iw - 2 * kPadding, 0);
    if (text.empty() && !focused) {
        renderer->DrawTextLine(textLeft, iy, textWidth, ih, {0.5f, 0.5f, 0.5f}, placeholder);
        return;
    }
    // Must come before the caret is drawn: it limits the caret to the text and leaves first at or
    // below it, so the unsigned difference below cannot wrap.
    const size_t first = FirstVisibleCharacter();
    const std::string_view shown = std::string_view(text).substr(ByteOffsetOfCharacter(text, first));
    renderer->DrawTextLine(textLeft, iy, textWidth, ih, textColor, shown);
    if (IsCaretShown()) {
        const auto column = static_cast<int32_t>(caret - first);
        renderer->FillRect(textLeft + column * Renderer::kTextAdvance, iy + 3, 2, std::max(ih - 6, 1), textColor);
    }
}

void TextField::OnClick(int32_t px, int32_t)
{
    focused = true;
    // Adding half an advance rounds to the nearest boundary, so a click on the right half of a
    // character lands after it. The column counts from the scroll position: with scroll 5, column
    // 2 means caret 7, or the text's end if that is nearer.
    const int32_t column = (px - static_cast<int32_t>(x) - kPadding + Renderer::kTextAdvance / 2) / Renderer::kTextAdvance;
    caret = std::min(scroll + static_cast<size_t>(std::max(column, 0)), CountCharacters(text));
    blinkMs = 0.0f;
}

} // namespace Dravo
