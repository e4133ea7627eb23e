// fuzz_settings: settings.cfg text as the client reads it at start-up, then the values read
// back as the client and Save read them.
#include "app/Settings.h"
#include "FuzzInput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace Dravo;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::SilenceOutput(); // a line per malformed setting
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Settings settings;
    settings.SetDefaults(std::vector<DisplayMode>{{1024, 768}, {1920, 1080}});
    try {
        settings.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::invalid_argument&) { // a value that is not a number
        return 0;
    } catch (const std::out_of_range&) {
        return 0;
    }
    settings.GetInt("window_mode");
    settings.GetString("video_mode");
    // A name read from any file is already clean: shown and sent as it is.
    const std::string name = settings.GetString("player_name");
    if (name.empty() || CleanPlayerName(name) != name)
        std::abort();
    char volume[512]; // as Save writes it
    std::snprintf(volume, sizeof volume, "%f", settings.GetDouble("master_volume"));
    return 0;
}
