/*
 * Holds the user settings as text in one map and moves them between the defaults, a settings file
 * and the getters, which convert on each read. SetInt and SetString write to that map and raise
 * onChange, so defaults and loaded values are reported like later changes. Loading touches just
 * the keys a file contains, so values set by SetDefaults beforehand remain for the rest. Save
 * passes the frame cap and render quality through their readers again, because SetString takes any
 * text.
 */
#include "app/Settings.h"

#include "app/FramePacer.h"
#include "common/Convert.h"
#include "common/Text.h"
#include "app/TextFile.h"

#include <charconv>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <pwd.h>
#include <unistd.h>

namespace Dravo {

namespace {
constexpr size_t kNameBytes = 64;
constexpr size_t kNameCharacters = 16;

// A stored frame cap: one of kFrameCapChoices written as a whole number, else the default (a
// hand-edited file must not end the run).
int ReadFrameCap(std::string_view text)
{
    int cap = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), cap);
    // from_chars neither throws nor skips spaces. Parsing must also reach the end of the text:
    // "60fps" yields 60 but stops early, so the default is returned, as it is for empty text.
    if (error != std::errc() || end != text.data() + text.size() || !IsFrameCapChoice(cap)) {
        std::cerr << "Unknown frame_cap " << text << ": the display's refresh rate" << std::endl;
        return kFrameCapDisplay;
    }
    return cap;
}
} // namespace

std::string CleanPlayerName(std::string_view name)
{
    // Spaces are cut before the limit too, so that leading spaces take no room from the name.
    auto trim = [](std::string_view text) {
        const size_t first = text.find_first_not_of(' ');
        // Empty or all spaces: going on would call substr with npos, which throws
        // std::out_of_range.
        if (first == std::string_view::npos)
            return std::string_view();
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    };
    const std::string cleaned = CleanText(name, SIZE_MAX);
    // The outer trim is for a cut that ends on a space: 15 letters, a space and more text come out
    // as the 15 letters. trim returns views, so the std::string copy is made while the temporary
    // still exists.
    return std::string(trim(CleanText(trim(cleaned), kNameBytes, kNameCharacters)));
}

std::string DefaultPlayerName()
{
    std::string account;
    for (const char* variable : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            account = value;
            break;
        }
    }
    if (account.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name)
            account = entry->pw_name;
    }
    std::string name = CleanPlayerName(account);
    return name.empty() ? "Player" : name;
}

int RenderQualityPercent(std::string_view value)
{
    // Nine digits at most keep std::stoi within int, so it cannot throw. A sign, a space or a
    // percent mark makes the value read as auto.
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    // "30" becomes 50 and "150" becomes 100; "0" becomes 50 too, not auto.
    return std::clamp(std::stoi(std::string(value)), 50, 100);
}

std::string RenderQualityText(int percent)
{
    return percent == 0 ? "auto" : std::to_string(std::clamp(percent, 50, 100));
}

void Settings::SetDefaults()
{
    SetDefaults(EnumerateDisplayModes());
}

void Settings::SetDefaults(const std::vector<DisplayMode>& modes)
{
    SetString("video_mode", "1024x768");
    SetInt("window_mode", 1);
    SetInt("master_volume", 1);
    SetString("player_name", DefaultPlayerName());
    SetInt("frame_cap", kFrameCapDisplay);
    SetString("render_quality", "auto");

    for (const auto& mode : modes) {
        std::cout << mode.width << "-" << mode.height << std::endl;
        const std::string name = std::to_string(mode.width) + "x" + std::to_string(mode.height);
        displayModes.emplace(name, mode); // keeps the first mode of a resolution
    }
    std::cout << "==============" << std::endl;
    for (const auto& [name, mode] : displayModes)
        std::cout << "mode: " << name << std::endl;
}

void Settings::Load(std::string path)
{
    LoadLines(ReadLines(path));
}

void Settings::LoadText(std::string_view text)
{
    LoadLines(SplitLines(text));
}

void Settings::LoadLines(const std::vector<std::string>& lines)
{
    // Lines take effect in order, so a conversion that throws leaves the earlier lines applied.
    for (const auto& line : lines) {
        // A name may hold '=': everything after the first one is the name.
        constexpr std::string_view kName = "player_name=";
        if (std::string_view(line).substr(0, kName.size()) == kName) {
            const std::string name = CleanPlayerName(std::string_view(line).substr(kName.size()));
            if (!name.empty())
                SetString("player_name", name);
            continue;
        }
        const auto pieces = SplitString(line, '=');
        // An empty line splits into one piece and "a=b=c" into three; both are reported and
        // skipped. A key matched by no branch below is ignored without a message.
        if (pieces.size() != 2) {
            std::cerr << "Unexpected number of tokens in setting string " << line << std::endl;
            continue;
        }
        const std::string& key = pieces[0];
        const std::string& value = pieces[1];
        if (key == "window_mode") {
            SetInt("window_mode", StringToInt(value));
        } else if (key == "frame_cap") {
            SetInt("frame_cap", ReadFrameCap(value));
        } else if (key == "video_mode") {
            SetString("video_mode", value);
        } else if (key == "render_quality") {
            SetString("render_quality", RenderQualityText(RenderQualityPercent(value)));
        } else if (key == "master_volume") {
            // Kept as the shortest text of the number, which must read back as the audio and Save
            // read it: the decimal text of a subnormal ("0x1p-1074" is 5e-324) is out of range.
            const std::string volume = DoubleToRoundTripString(StringToDouble(value));
            // The result is dropped: the call is made for its exception, which must come before
            // the volume is stored.
            StringToDouble(volume);
            SetString("master_volume", volume);
        }
    }
}

void Settings::Save(std::string path)
{
    char volume[512]; // "%f" of the largest double needs 317 characters
    // Six decimals are kept: 0.1234567 is saved as 0.123457.
    std::snprintf(volume, sizeof volume, "%f", GetDouble("master_volume"));
    // The list is built before WriteLines runs, so a value that fails to convert throws with the
    // old file untouched.
    WriteLines(path, {
        "window_mode=" + std::to_string(GetInt("window_mode")),
        "video_mode=" + GetString("video_mode"),
        std::string("master_volume=") + volume,
        "player_name=" + GetString("player_name"),
        "frame_cap=" + std::to_string(ReadFrameCap(GetString("frame_cap"))),
        "render_quality=" + RenderQualityText(RenderQualityPercent(GetString("render_quality"))),
    });
}

void Settings::SetInt(const std::string& key, int value)
{
    // Stored before onChange, so a listener that calls a getter sees the new value.
    values[key] = std::to_string(value);
    onChange(key);
}

void Settings::SetString(const std::string& key, const std::string& value)
{
    values[key] = value;
    onChange(key);
}

int Settings::GetInt(const std::string& key) const
{
    return StringToInt(GetString(key));
}

double Settings::GetDouble(const std::string& key) const
{
    return StringToDouble(GetString(key));
}

std::string Settings::GetString(const std::string& key) const
{
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

std::vector<std::string> Settings::GetVideoModeNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : displayModes)
        names.push_back(entry.first);
    return names;
}

} // namespace Dravo
