// A replay file made of what a live match's record hook wrote, for tests that record a match
// and play it back.
#pragma once
#include "match/Game.h"
#include "match/ReplayViewer.h"
#include "replay/ReplayFile.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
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

// `services` with a record hook that appends every packet the match accepts to `records`.
inline GameServices RecordingInto(GameServices services, std::vector<uint8_t>& records)
{
    services.record = [&records](std::span<const uint8_t> packet, int64_t ms) {
        AppendReplayRecord(records, static_cast<uint32_t>(ms), packet);
    };
    return services;
}

// The replay of `records` in a 1280 x 720 viewer whose match writes to `out` and `err`.
inline std::unique_ptr<ReplayViewer> ViewRecorded(IClientStateHandler* handler, const std::vector<uint8_t>& records,
                                                  const std::string& name, std::ostream& out, std::ostream& err)
{
    ReplayViewerOptions options;
    options.services.out = &out;
    options.services.err = &err;
    return std::make_unique<ReplayViewer>(handler, 1280, 720, RecordedReplay(records), name, std::move(options));
}

} // namespace Dravo
