// The menus' widgets: a container, a push button, a checkbox and a value selector.
// Widgets draw through the Renderer's 2D operations; callbacks decide what a click does.
#pragma once
#include "audio/SoundEffects.h"
#include "game/ClientContent.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Dravo {

class GuiElement {
public:
    virtual ~GuiElement() = default;

    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::vector<GuiElement*> children; // not owned, in insertion order
    std::function<void()> onClick;     // raised before the click is passed on
    SoundEffects* sounds = nullptr;    // plays the click sound of buttons and the like; null: silent

    // Draws every child in order (the last one on top).
    virtual void Render(Renderer* renderer);
    // Raises onClick, then passes the click to the first child whose rectangle holds the point.
    virtual void OnClick(int32_t px, int32_t py);
    // Passes the point to every child whose rectangle holds it.
    virtual void OnHover(int32_t px, int32_t py);
    // Passes the key to every child.
    virtual void OnKey(uint8_t key);

    // All four edges count as inside.
    bool Contains(int32_t px, int32_t py) const;
    void SetBounds(float left, float top, float w, float h);
    // Gives this element and every element below it the sounds their clicks play.
    void SetSounds(SoundEffects* effects);

protected:
    // The click sound, when the element has sounds.
    void PlayClick() const
    {
        if (sounds)
            sounds->PlaySound(Sounds::kClick);
    }
};

class GuiButton : public GuiElement {
public:
    Color3 color{1.0f, 1.0f, 1.0f}; // tints the button image (see Tint)
    std::string text;

    // The tint of the button image for its colour.
    Color3 Tint() const;

    // The "MenuButton" image stretched over the button, then its text centred in white.
    void Render(Renderer* renderer) override;
    // The click sound, then what every element does with a click.
    void OnClick(int32_t px, int32_t py) override;
};

class GuiCheckbox : public GuiElement {
public:
    bool ticked = false;

    // A filled white square when ticked, a white outline when not.
    void Render(Renderer* renderer) override;
    // Inverts the tick with the click sound; no callback, no children.
    void OnClick(int32_t px, int32_t py) override;
};

// Shows one value out of a fixed list; a click in the left half steps back, in the right half
// forward, wrapping around, with the click sound. A value not in the list ignores clicks.
template <typename T>
class GuiSelector : public GuiElement {
public:
    GuiSelector(std::vector<T> options, T current) : options(std::move(options)), current(current) {}

    std::function<void(T, T)> onChange; // (old value, new value), after every step
    Color3 textColor{0.0f, 0.0f, 0.0f};
    std::function<std::string(T)> label;
    Color3 frameColor{1.0f, 1.0f, 1.0f};
    std::vector<T> options;
    T current;

    void Render(Renderer* renderer) override
    {
        const auto ix = static_cast<int32_t>(x);
        const auto iy = static_cast<int32_t>(y);
        const auto iw = static_cast<int32_t>(width);
        const auto ih = static_cast<int32_t>(height);
        renderer->DrawRect(ix, iy, iw, ih, frameColor);
        renderer->DrawText(ix, iy, iw, ih, textColor, label(current));
        const Point2 left[3] = {{x + 10, y + height * 0.5f}, {x + height - 10, y + 10},
                                {x + height - 10, y + height - 10}};
        renderer->FillShape(left, 3, textColor);
        const Point2 right[3] = {{x + width - 10, y + height * 0.5f}, {x + width - height + 10, y + 10},
                                 {x + width - height + 10, y + height - 10}};
        renderer->FillShape(right, 3, textColor);
    }

    void OnClick(int32_t px, int32_t) override
    {
        const T old = current;
        if (static_cast<float>(px) < x + width * 0.5f) {
            const auto found = std::find(options.rbegin(), options.rend(), current);
            if (found == options.rend())
                return;
            const auto index = static_cast<size_t>(options.rend() - found - 1);
            current = index == 0 ? options.back() : options[index - 1];
        } else {
            const auto found = std::find(options.begin(), options.end(), current);
            if (found == options.end())
                return;
            const auto next = found + 1;
            current = next == options.end() ? options.front() : *next;
        }
        PlayClick();
        onChange(old, current);
    }
};

} // namespace Dravo
