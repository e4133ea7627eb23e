/*
 * Gives the match's text its team colours and flattens a coloured line into one plain string,
 * dropping the colours.
 */
#include "match/Social.h"

namespace Dravo {

Color3 TeamNameColor(int32_t team)
{
    if (team == 0)
        return {0.55f, 0.75f, 1.0f};
    if (team == 1)
        return {1.0f, 0.55f, 0.5f};
    return {0.75f, 0.75f, 0.75f};
}

std::string JoinRuns(const std::vector<TextRun>& runs)
{
    std::string text;
    for (const TextRun& run : runs)
        text += run.text;
    return text;
}

} // namespace Dravo
