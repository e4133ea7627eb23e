#include "app/Settings.h"

#include "common/Convert.h"
#include "app/TextFile.h"

#include <cstdio>
#include <iostream>

namespace Dravo {

void Settings::SetDefaults()
{
    SetDefaults(EnumerateDisplayModes());
}

void Settings::SetDefaults(const std::vector<DisplayMode>& modes)
{
    SetString("video_mode", "1024x768");
    SetInt("window_mode", 1);
    SetInt("master_volume", 1);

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
    for (const auto& line : lines) {
        const auto pieces = SplitString(line, '=');
        if (pieces.size() != 2) {
            std::cerr << "Unexpected number of tokens in setting string " << line << std::endl;
            continue;
        }
        const std::string& key = pieces[0];
        const std::string& value = pieces[1];
        if (key == "window_mode") {
            SetInt("window_mode", StringToInt(value));
        } else if (key == "video_mode") {
            SetString("video_mode", value);
        } else if (key == "master_volume") {
            // Kept as the shortest text of the number, which must read back as the audio and Save
            // read it: the decimal text of a subnormal ("0x1p-1074" is 5e-324) is out of range.
            const std::string volume = DoubleToRoundTripString(StringToDouble(value));
            StringToDouble(volume);
            SetString("master_volume", volume);
        }
    }
}

void Settings::Save(std::string path)
{
    char volume[512]; // "%f" of the largest double needs 317 characters
    std::snprintf(volume, sizeof volume, "%f", GetDouble("master_volume"));
    WriteLines(path, {
        "window_mode=" + std::to_string(GetInt("window_mode")),
        "video_mode=" + GetString("video_mode"),
        std::string("master_volume=") + volume,
    });
}

void Settings::SetInt(const std::string& key, int value)
{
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
