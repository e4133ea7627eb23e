/*
 * Edits the stored settings in place: each selector starts at the value read from settings and
 * writes back as soon as it changes, so there is no separate step to apply or discard. The name is
 * the exception, as it stays in nameField until KeepName cleans and stores it, on submit, on Back,
 * on a click elsewhere or on destruction. The resolution list is drawn and hit-tested by hand,
 * outside root, and listOpen decides whether it takes clicks first. The name field is outside root
 * too, so Render, Update and the input methods each pass their calls to it.
 */
#include "states/SettingsMenu.h"

#include "app/KeyCodes.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Dravo {

namespace {

const Color3 kWhite{1.0f, 1.0f, 1.0f};
const Color3 kRowGrey{0.4f, 0.4f, 0.4f};

std::string WindowModeLabel(WindowMode mode)
{
    switch (mode) {
    case WindowMode::Windowed:
        return "Windowed";
    case WindowMode::Borderless:
        return "Borderless";
    case WindowMode::Fullscreen:
        return "Fullscreen";
    }
    // Reached only by a value outside the three modes, which a cast from a stored integer can
    // produce.
    return "";
}

std::vector<int> VolumeSteps()
{
    std::vector<int> steps;
    for (int percent = 0; percent <= 100; percent += 10)
        steps.push_back(percent);
    return steps;
}

// The step nearest a stored volume (0 to 1; anything else is clamped, a non-number is full).
int NearestVolumeStep(double volume)
{
    if (!std::isfinite(volume))
        return 100;
    // Rounds in tenths and scales back to percent: 0.37 becomes 3.7, then 4, then 40. The result
    // is one of the values of VolumeSteps.
    return static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 10.0)) * 10;
}

std::string FrameCapLabel(int cap)
{
    if (cap == kFrameCapDisplay)
        return "Display";
    if (cap == kFrameCapUnlimited)
        return "Unlimited";
    return std::to_string(cap);
}

std::vector<int> RenderQualitySteps()
{
    return {0, 50, 60, 70, 80, 90, 100};
}

int NearestRenderQualityStep(int percent)
{
    // 0 stands for "Auto" and passes unchanged. Other values round to the nearest ten, halves
    // upward: 84 gives 89 / 10 * 10 = 80, and 85 gives 90.
    return percent == 0 ? 0 : (percent + 5) / 10 * 10;
}

} // namespace

// The settings object is not copied: the callbacks and the destructor use it through the pointer,
// so it must outlive the menu. In the callbacks, this-> picks the members over the constructor's
// parameters of the same names.
SettingsMenu::SettingsMenu(IClientStateHandler* handler, int32_t width, int32_t height, Settings* settings)
    : IClientState(handler, width, height), settings(settings),
      windowModeSelector({WindowMode::Windowed, WindowMode::Borderless, WindowMode::Fullscreen},
                         static_cast<WindowMode>(settings->GetInt("window_mode"))),
      volumeSelector(VolumeSteps(), NearestVolumeStep(settings->GetDouble("master_volume"))),
      frameCapSelector({kFrameCapChoices.begin(), kFrameCapChoices.end()}, settings->GetInt("frame_cap")),
      renderQualitySelector(RenderQualitySteps(),
                            NearestRenderQualityStep(RenderQualityPercent(settings->GetString("render_quality"))))
{
    root.SetBounds(0, 0, static_cast<float>(width), static_cast<float>(height));

    backButton.text = "Back";
    backButton.color = {0.4f, 0.4f, 0.4f};
    backButton.SetBounds(static_cast<float>(width - 400), static_cast<float>(height - 150), 300, 80);
    backButton.onClick = [this] {
        // The name is stored before GoToMainMenu, which leaves this menu, so nothing here depends
        // on the menu afterwards.
        KeepName();
        this->handler->GoToMainMenu();
    };

    nameField.SetBounds(140, 130, 200, 30);
    nameField.maxCharacters = 16;
    nameField.maxBytes = 64;
    nameField.SetText(settings->GetString("player_name"));
    nameField.onSubmit = [this](const std::string&) { KeepName(); };
    // Cancelling puts the stored name back and drops the focus, so the destructor has no
    // half-typed name to keep.
    nameField.onCancel = [this] {
        nameField.SetText(this->settings->GetString("player_name"));
        nameField.focused = false;
    };

    windowModeSelector.SetBounds(140, 60, 200, 30);
    windowModeSelector.label = WindowModeLabel;
    windowModeSelector.onChange = [this](WindowMode, WindowMode mode) {
        this->settings->SetInt("window_mode", static_cast<int>(mode));
    };
    windowModeSelector.textColor = kWhite;

    volumeSelector.SetBounds(140, 90, 200, 30);
    volumeSelector.label = [](int percent) { return std::to_string(percent) + " %"; };
    volumeSelector.onChange = [this](int, int percent) {
        // Stored as a fraction, which NearestVolumeStep reads back: 40 percent is written as 0.4
        // and returns as 40.
        this->settings->SetString("master_volume", std::to_string(percent / 100.0));
    };
    volumeSelector.textColor = kWhite;

    frameCapSelector.SetBounds(140, 170, 200, 30);
    frameCapSelector.label = FrameCapLabel;
    frameCapSelector.onChange = [this](int, int cap) { this->settings->SetInt("frame_cap", cap); };
    frameCapSelector.textColor = kWhite;

    renderQualitySelector.SetBounds(140, 200, 200, 30);
    renderQualitySelector.label = [](int percent) { return percent == 0 ? std::string("Auto") : std::to_string(percent) + " %"; };
    renderQualitySelector.onChange = [this](int, int percent) {
        // Besides being stored, the choice goes straight to the renderer if there is one, so it
        // takes effect while the menu is still open.
        this->settings->SetString("render_quality", RenderQualityText(percent));
        if (Renderer* renderer = this->handler->GetRenderer())
            renderer->SetRenderQuality(percent);
    };
    renderQualitySelector.textColor = kWhite;

    root.children = {&backButton, &windowModeSelector, &volumeSelector, &frameCapSelector, &renderQualitySelector};
    root.SetSounds(handler->GetSoundEffects());
}

// Leaving the menu in some way other than Back still keeps a name that was being typed.
SettingsMenu::~SettingsMenu()
{
    if (nameField.focused)
        KeepName();
}

void SettingsMenu::KeepName()
{
    // A name that is empty after cleaning is not stored, and an unchanged one is not written
    // again. The field is then refilled from the settings, so it shows what was really kept: the
    // cleaned name, or the previous one.
    const std::string name = CleanPlayerName(nameField.text);
    if (!name.empty() && name != settings->GetString("player_name"))
        settings->SetString("player_name", name);
    nameField.SetText(settings->GetString("player_name"));
    nameField.focused = false;
}

void SettingsMenu::Update(float frameTimeMs)
{
    nameField.Update(frameTimeMs);
}

void SettingsMenu::Render(Renderer* renderer)
{
    renderer->DrawText(30, 130, 100, 30, "Name:");
    nameField.Render(renderer);
    renderer->DrawText(30, 60, 100, 30, "Windowmode:");
    renderer->DrawText(30, 90, 100, 30, "Volume:");
    renderer->DrawText(0, 170, 138, 30, "Frame rate cap:");
    renderer->DrawText(30, 30, 100, 30, "Resolution:");
    renderer->DrawText(130, 30, 100, 30, settings->GetString("video_mode"));
    renderer->DrawText(0, 200, 138, 30, "Render quality:");
    root.Render(renderer);
    // The open list lies over the selectors below the resolution: it is drawn last, and
    // OnMouseDown gives it the clicks first.
    if (listOpen) {
        const auto names = settings->GetVideoModeNames();
        for (size_t i = 0; i < names.size(); ++i) {
            // The first entry sits directly under the resolution line, at 60, and the next ones
            // follow at 90, 120 and so on. OnMouseDown repeats this formula, so both must change
            // together.
            const int32_t top = 60 + 30 * static_cast<int32_t>(i);
            renderer->FillRect(130, top, 100, 30, kRowGrey);
            renderer->DrawText(130, top, 100, 30, names[i]);
        }
    }
}

void SettingsMenu::OnMouseDown(int32_t button)
{
    if (button != MouseButton::Left)
        return;
    const int32_t x = mouseX;
    const int32_t y = mouseY;
    if (listOpen) {
        const auto names = settings->GetVideoModeNames();
        for (size_t i = 0; i < names.size(); ++i) {
            const int32_t top = 60 + 30 * static_cast<int32_t>(i);
            // Both edges count as inside, so neighbouring entries share a line: at y = 90 the
            // first entry matches before the second is tried.
            if (x >= 130 && x <= 230 && y >= top && y <= top + 30) {
                listOpen = false;
                settings->SetString("video_mode", names[i]);
                return;
            }
        }
    } else if (x >= 130 && x <= 230 && y >= 30 && y <= 60) {
        listOpen = true;
        return;
    }
    // A click that missed the open list closes it and still acts on whatever lies beneath.
    // Clicking the resolution again therefore just closes the list, since the branch that opens it
    // is skipped while it is open.
    listOpen = false;
    if (nameField.Contains(x, y)) {
        nameField.OnClick(x, y);
        return;
    }
    // Clicking anywhere else ends the editing, and the name is kept before the buttons see the
    // click.
    if (nameField.focused)
        KeepName();
    root.OnClick(x, y);
}

void SettingsMenu::OnKeyDown(uint8_t key)
{
    if (nameField.focused)
        nameField.OnKeyDown(key);
}

void SettingsMenu::OnText(const std::string& utf8)
{
    if (nameField.focused)
        nameField.OnText(utf8);
}

void SettingsMenu::OnResize()
{
    // Uses the same offsets from the right and bottom edges as the constructor. The selectors and
    // the name field have fixed places and need no move.
    backButton.x = static_cast<float>(width - 400);
    backButton.y = static_cast<float>(height - 150);
}

} // namespace Dravo
