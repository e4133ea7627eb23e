// A replay file made of what a live match's record hook wrote, for tests that record a match
// and play it back.
#pragma once
#include "replay/ReplayFile.h"

#include <cstdint>
#include <vector>

namespace Dravo {

// The header (map1, the recording player's unit 1) and one frame holding `records`.
inline std::vector<uint8_t> RecordedReplay(const std::vector<uint8_t>& records)
{
    std::vector<uint8_t> file = EncodeReplayHeader({"map1", 1, 0});
    const std::vector<uint8_t> frame = CompressReplayFrame(records);
    file.insert(file.end(), frame.begin(), frame.end());
    return file;
}

} // namespace Dravo
