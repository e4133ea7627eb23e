// fuzz_replay: a replay file read as the viewer reads it: the header, then every frame (sizes
// bounded, records whole, times in order), each record's packet through the network's checks.
// Every frame that reads is written again from its records and must read back the same.
#include "net/Protocol.h"
#include "replay/ReplayFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Dravo;

namespace {

void CheckWrittenAgain(const ReplayHeader& header, const std::vector<ReplayRecord>& records)
{
    std::vector<uint8_t> file = EncodeReplayHeader(header);
    std::vector<uint8_t> raw;
    for (const ReplayRecord& record : records)
        AppendReplayRecord(raw, record.timeMs, record.packet);
    const std::vector<uint8_t> frame = CompressReplayFrame(raw);
    file.insert(file.end(), frame.begin(), frame.end());
    ReplayReader again(std::move(file));
    std::vector<ReplayRecord> back;
    if (!again.NextFrame(back) || back.size() != records.size() || again.Header().mapName != header.mapName)
        std::abort();
    for (size_t i = 0; i < back.size(); ++i)
        if (back[i].timeMs != records[i].timeMs || back[i].packet != records[i].packet)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        ReplayReader reader(std::vector<uint8_t>(data, data + size));
        std::vector<ReplayRecord> records;
        while (reader.NextFrame(records)) {
            for (const ReplayRecord& record : records) {
                if (record.packet.empty() || record.packet.size() > kMaxPacketBytes)
                    std::abort();
                (void)Networking::FindPacketFault(record.packet, Networking::Sender::Server);
            }
            if (!records.empty())
                CheckWrittenAgain(reader.Header(), records);
            records.clear();
        }
    } catch (const ReplayError&) {
    }
    return 0;
}
