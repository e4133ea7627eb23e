// Cleaning and uniqueness of names.
#include "Names.h"

#include <cstdint>

#include "common/Text.h"
#include "net/Packets.h"

namespace Dravo::Server {

namespace {

// Spaces of any width count as one plain space in a name.
bool IsSpace(char32_t code)
{
    return code == U' ' || code == 0x00A0 || (code >= 0x2000 && code <= 0x200A) || code == 0x202F ||
           code == 0x205F || code == 0x3000;
}

// Spaces at the end of `text` removed.
std::string TrimEnd(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

std::string CleanName(std::string_view bytes)
{
    // Spaces first, so that the character limit counts what is kept.
    const std::string clean = CleanText(bytes, Networking::kNameFieldBytes);
    std::string spaced;
    for (char32_t code : DecodeUtf8(clean)) {
        if (IsSpace(code)) {
            if (!spaced.empty() && spaced.back() != ' ')
                spaced += ' ';
            continue;
        }
        spaced += EncodeUtf8(code);
    }
    return TrimEnd(CleanText(spaced, Networking::kNameFieldBytes, Networking::kNameCharacters));
}

std::string DefaultPlayerName(int slot)
{
    return "Player " + std::to_string(slot + 1);
}

std::string BotName(ChampionId champion)
{
    return std::string("Bot ") + Champion(champion).name;
}

std::string UniqueName(const std::string& wish, const std::function<bool(const std::string&)>& isTaken)
{
    const std::string whole = TrimEnd(CleanText(wish, Networking::kNameFieldBytes, Networking::kNameCharacters));
    if (!isTaken(whole))
        return whole;
    // At most ten slots hold names: a free number is always found well before this ends.
    for (int number = 2;; ++number) {
        const std::string suffix = " " + std::to_string(number);
        const std::string base = TrimEnd(CleanText(whole, SIZE_MAX, Networking::kNameCharacters - suffix.size()));
        const std::string candidate = base + suffix;
        if (!isTaken(candidate))
            return candidate;
    }
}

} // namespace Dravo::Server
