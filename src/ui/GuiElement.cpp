/*
 * Passes drawing, clicks, hovering and keys down a tree of widgets, with the button and the
 * checkbox overriding what differs for them. Drawing and keys reach every child, while clicks and
 * hovering are filtered by Contains. The tree holds plain pointers, so children must outlive their
 * use here.
 */
#include "ui/GuiElement.h"

#include <algorithm>

namespace Dravo {

void GuiElement::Render(Renderer* renderer)
{
    for (GuiElement* child : children)
        child->Render(renderer);
}

void GuiElement::OnClick(int32_t px, int32_t py)
{
    // The callback runs before the children are read: it may change the list, and the new one gets
    // this click, but it must leave this element alive.
    if (onClick)
        onClick();
    // Since edges count as inside, children spanning 0 to 100 and 100 to 200 both hold x = 100;
    // the return gives the click to the first alone.
    for (GuiElement* child : children) {
        if (child->Contains(px, py)) {
            child->OnClick(px, py);
            return;
        }
    }
}

void GuiElement::OnHover(int32_t px, int32_t py)
{
    for (GuiElement* child : children)
        if (child->Contains(px, py))
            child->OnHover(px, py);
}

void GuiElement::OnKey(uint8_t key)
{
    for (GuiElement* child : children)
        child->OnKey(key);
}

bool GuiElement::Contains(int32_t px, int32_t py) const
{
    const auto fx = static_cast<float>(px);
    const auto fy = static_cast<float>(py);
    return fx >= x && fx <= x + width && fy >= y && fy <= y + height;
}

void GuiElement::SetBounds(float left, float top, float w, float h)
{
    x = left;
    y = top;
    width = w;
    height = h;
}

void GuiElement::SetSounds(SoundEffects* effects)
{
    // Reaches only the children present now; one added later keeps its own pointer until this is
    // called again.
    sounds = effects;
    for (GuiElement* child : children)
        child->SetSounds(effects);
}

// The menus' ordinary grey (0.4) leaves the image as it is; other colours tint it, so that
// "Quit" reads red, "Ready" green and a darkened "Refresh" darker.
Color3 GuiButton::Tint() const
{
    // Per channel, 0.4 gives 1, 0.2 gives 0.5, and 0.8 would give 2 but is held at 1.
    auto channel = [](float c) { return std::clamp(c / 0.4f, 0.0f, 1.0f); };
    return {channel(color.r), channel(color.g), channel(color.b)};
}

void GuiButton::Render(Renderer* renderer)
{
    renderer->DrawBitmap(x, y, width, height, "MenuButton", Tint());
    renderer->DrawText(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
                       static_cast<int32_t>(height), text);
}

void GuiButton::OnClick(int32_t px, int32_t py)
{
    PlayClick();
    GuiElement::OnClick(px, py);
}

void GuiCheckbox::Render(Renderer* renderer)
{
    const auto ix = static_cast<int32_t>(x);
    const auto iy = static_cast<int32_t>(y);
    const auto iw = static_cast<int32_t>(width);
    const auto ih = static_cast<int32_t>(height);
    const Color3 white{1.0f, 1.0f, 1.0f};
    if (ticked)
        renderer->FillRect(ix, iy, iw, ih, white);
    else
        renderer->DrawRect(ix, iy, iw, ih, white);
}

void GuiCheckbox::OnClick(int32_t, int32_t)
{
    PlayClick();
    ticked = !ticked;
}

} // namespace Dravo
