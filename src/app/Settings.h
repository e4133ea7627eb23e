// The user settings (window mode, video mode, volume, the player's name, the frame cap), the
// display-mode table, and ./settings.cfg.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Dravo {

enum class WindowMode : int { Windowed = 0, Borderless = 1, Fullscreen = 2 };

// One display mode of the primary display; only width and height are used.
struct DisplayMode {
    int width = 0;
    int height = 0;
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
    int refreshRate = 0;
};

// Display modes of the primary monitor in the order the platform enumerates them
// (empty when no display can be reached).
std::vector<DisplayMode> EnumerateDisplayModes();

// A player's name as it is kept and shown: cleaned (CleanText: valid UTF-8, no control
// characters, at most 16 characters in 64 bytes) and without spaces at either end; may be empty.
std::string CleanPlayerName(std::string_view name);

// The name of the account running the game ($USER, else $LOGNAME, else the password database),
// as CleanPlayerName leaves it; "Player" when that leaves nothing.
std::string DefaultPlayerName();

// The render_quality setting as a percent: 0 for "auto", else 50 to 100 (clamped); anything
// that is not a whole number reads as "auto".
int RenderQualityPercent(std::string_view value);
// The setting's text of a percent: "auto" for 0, else the number (clamped to 50..100).
std::string RenderQualityText(int percent);

class Settings {
public:
    // Raised after every SetInt and SetString with the key, changed value or not.
    std::function<void(std::string)> onChange = [](std::string) {};

    // Every distinct resolution once, keyed by "<width>x<height>", byte-wise order.
    std::map<std::string, DisplayMode> displayModes;

    // Defaults (video_mode 1024x768, window_mode 1, master_volume 1, player_name
    // DefaultPlayerName(), frame_cap 0: the display's rate, render_quality auto), then the display
    // modes of the primary monitor, with their output lines.
    void SetDefaults();
    // The same with a given list of modes (first mode enumerated for a resolution wins).
    void SetDefaults(const std::vector<DisplayMode>& modes);

    // Reads key=value lines; throws "Could not open file <path>" and the conversion errors.
    // player_name takes everything after the first '=' and is cleaned (CleanPlayerName); one
    // that cleans to nothing leaves the name as it was. A frame_cap other than one of
    // kFrameCapChoices (app/FramePacer.h) reads as 0, with one line.
    void Load(std::string path);
    // The same from the text of a settings file; throws the conversion errors.
    void LoadText(std::string_view text);
    // Writes window_mode, video_mode, master_volume ("%f"), player_name, frame_cap and
    // render_quality; throws when it cannot write.
    void Save(std::string path);

    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    int GetInt(const std::string& key) const;
    double GetDouble(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    std::vector<std::string> GetVideoModeNames() const;

private:
    void LoadLines(const std::vector<std::string>& lines);

    std::map<std::string, std::string> values;
};

} // namespace Dravo
