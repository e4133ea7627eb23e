// Parsing of the server's options.
#include "CommandLine.h"

#include <charconv>

namespace Dravo::Server {

namespace {

// The whole text must be a decimal number: from_chars skips no leading blanks and takes no plus
// sign, and the check on `end` refuses leftovers, so "80x" fails although 80 was read. An
// out-of-range number is still written to `value`, so `value` counts only when this returns true.
bool ToNumber(const std::string& text, long long low, long long high, long long& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

} // namespace

// Arguments are read left to right and the first fault ends the parse, so --help after a bad
// option is never reached. A repeated option overwrites its earlier value.
std::optional<ServerOptions> ParseCommandLine(const std::vector<std::string>& args, std::string& error)
{
    ServerOptions options;
    // An old message left here would make --help look like a bad command line.
    error.clear();
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& name = args[k];
        if (name == "--help")
            return std::nullopt;
        if (name == "--skip-select") {
            options.skipSelect = true;
            continue;
        }
        // Names are checked before the value, so an unknown last option is reported as unknown,
        // not as lacking a value. A new option with a value belongs both here and in the chain
        // below; listed only here, it would be accepted and ignored.
        if (name != "--port" && name != "--bind" && name != "--select-ms" && name != "--bots" && name != "--seed" &&
            name != "--building-health" && name != "--game-dir" && name != "--name" && name != "--lan-port" &&
            name != "--features") {
            error = "unknown option <" + name + ">";
            return std::nullopt;
        }
        if (k + 1 >= args.size()) {
            error = "option <" + name + "> needs a value";
            return std::nullopt;
        }
        // The value is taken whatever it looks like: "--name --help" sets the name to "--help".
        const std::string& text = args[++k];
        long long value = 0;
        // Fills `value` or `error`, so a branch that gets false only has to return.
        auto number = [&](long long low, long long high) {
            if (ToNumber(text, low, high, value))
                return true;
            error = "option <" + name + "> needs a number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not <" + text + ">";
            return false;
        };
        if (name == "--bind") {
            options.bindAddress = text;
        } else if (name == "--game-dir") {
            options.gameDir = text;
        } else if (name == "--name") {
            options.name = text;
        } else if (name == "--lan-port") {
            if (!number(0, 65535))
                return std::nullopt;
            options.lanPort = static_cast<std::uint16_t>(value);
        } else if (name == "--features") {
            if (!number(0, 0xFFFFFFFFll))
                return std::nullopt;
            // Unknown bits are cleared without an error.
            options.features = static_cast<std::uint32_t>(value) & Networking::kKnownFeatures;
        } else if (name == "--port") {
            if (!number(0, 65535))
                return std::nullopt;
            options.port = static_cast<std::uint16_t>(value);
        } else if (name == "--select-ms") {
            if (!number(0, 3'600'000))
                return std::nullopt;
            options.selectMs = static_cast<int>(value);
        } else if (name == "--bots") {
            if (!number(0, kSlotCount))
                return std::nullopt;
            options.bots = static_cast<int>(value);
        } else if (name == "--seed") {
            // The upper limit is the largest 32-bit value, so the cast below loses nothing.
            if (!number(0, 0xFFFFFFFFll))
                return std::nullopt;
            options.seed = static_cast<std::uint32_t>(value);
        } else if (name == "--building-health") {
            if (!number(1, 1000))
                return std::nullopt;
            options.buildingHealthPercent = static_cast<int>(value);
        }
    }
    return options;
}

} // namespace Dravo::Server
