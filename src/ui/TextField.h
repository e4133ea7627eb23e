// A one-line text input: UTF-8 text with a caret, a limit in characters and in bytes, a visible
// focus, and Enter and Escape handed to callbacks. Draws inside its rectangle only.
#pragma once
#include "ui/GuiElement.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Dravo {

// The window's codes (app/KeyCodes.h) of the keys a text field reads; the ui tests check that
// the two agree.
namespace EditKey {
enum : uint8_t {
    Escape = 0,
    Enter = 1,
    Backspace = 3,
    Delete = 5,
    Right = 6,
    Left = 7,
    Home = 12,
    End = 13,
};
} // namespace EditKey

class TextField : public GuiElement {
public:
    static constexpr float kBlinkMs = 500.0f; // the caret is shown this long, then hidden as long
    static constexpr int32_t kPadding = 4;    // pixels between the frame and the text

    std::string text;          // valid UTF-8 without control characters
    size_t caret = 0;          // in characters, 0..CountCharacters(text)
    size_t maxCharacters = 16;
    size_t maxBytes = 64;
    bool focused = false;
    std::string placeholder;   // drawn grey while the field is empty and not focused
    Color3 textColor{1.0f, 1.0f, 1.0f};
    std::function<void(const std::string&)> onSubmit; // Enter, with the text
    std::function<void()> onCancel;                   // Escape

    // Replaces the text (cleaned and cut to the limits) and puts the caret at its end.
    void SetText(std::string_view value);
    // Inserts typed text at the caret, cleaned; refused whole (false) when it would pass a limit
    // or nothing printable is left.
    bool OnText(const std::string& utf8);
    // Editing keys (EditKey) by whole characters; Enter raises onSubmit, Escape onCancel. True
    // when the field used the key; other keys are left to the caller, which also decides whether
    // keys reach an unfocused field.
    bool OnKeyDown(uint8_t key);
    // Advances the caret's blinking.
    void Update(float frameTimeMs);

    // A dark box with a frame (brighter when focused), the text scrolled so that the caret shows,
    // the blinking caret; the placeholder when empty and not focused.
    void Render(Renderer* renderer) override;
    // Focuses the field and puts the caret at the character boundary nearest the click.
    void OnClick(int32_t px, int32_t py) override;

    // The first character drawn; moves only as far as needed to keep the caret in the box.
    size_t FirstVisibleCharacter();
    // How many characters fit between the paddings (at least one).
    size_t VisibleCharacters() const;
    bool IsCaretShown() const { return focused && blinkMs < kBlinkMs; }

private:
    size_t scroll = 0;
    float blinkMs = 0.0f; // 0..2*kBlinkMs; set to 0 by every edit so that the caret shows
};

// The byte offset of character `index` in valid UTF-8 `text` (its size past the end).
size_t ByteOffsetOfCharacter(std::string_view text, size_t index);

} // namespace Dravo
