// The recorder's open frame on the main thread and its writing worker.
#include "replay/ReplayRecorder.h"

#include "common/ByteReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

namespace Dravo {

namespace {

// The unit-id packet: 16-byte header, then the uint64 id of the player's unit.
constexpr uint32_t kUnitIdType = 19;
constexpr size_t kUnitIdBytes = 24;

} // namespace

ReplayRecorder::ReplayRecorder(std::filesystem::path path, ReplayHeader header, std::ostream& err)
    : path(std::move(path)), header(std::move(header)), err(err)
{
    file = std::fopen(this->path.c_str(), "wb");
    if (!file) {
        Fail("cannot create " + this->path.string() + ": " + std::strerror(errno));
        return;
    }
    worker = std::thread([this] { Work(); });
}

ReplayRecorder::~ReplayRecorder()
{
    // Handed over before stopping is set, so the worker still finds it in the queue. With nothing
    // recorded no frame goes out, and so no header either: the file stays empty.
    if (!failed.load() && !open.empty())
        HandOver();
    {
        // Set under the mutex: otherwise it could change between the worker's check and its sleep,
        // and the wake-up would be missed.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    // There is no thread to join when the file could not be created. The file is closed only after
    // the join, because the worker writes to it.
    if (worker.joinable())
        worker.join();
    if (file)
        std::fclose(file);
}

void ReplayRecorder::Record(int64_t timeMs, std::span<const uint8_t> packet)
{
    if (failed.load() || packet.empty() || packet.size() > kMaxPacketBytes)
        return;
    // Times never go back in the file, and fit its 32 bits (49 days).
    const uint32_t time = static_cast<uint32_t>(std::clamp<int64_t>(timeMs, lastTimeMs, UINT32_MAX));
    lastTimeMs = time;
    if (!headerHandedOver && packet.size() >= kUnitIdBytes && ByteReader(packet).U32(0) == kUnitIdType)
        header.ownUnitId = ByteReader(packet).U64(16);
    // With a frame opened at 5000, a packet at 5999 still joins it; one at 6000 closes it and
    // opens the next. The clamp keeps time from falling below openSinceMs, so the unsigned
    // difference cannot wrap.
    if (!open.empty() && time - openSinceMs >= kFrameSpanMs)
        HandOver();
    if (open.empty())
        openSinceMs = time;
    AppendReplayRecord(open, time, packet);
    if (open.size() >= kFrameBytes)
        HandOver();
}

void ReplayRecorder::HandOver()
{
    std::vector<uint8_t> frame;
    if (!headerHandedOver) {
        // The worker writes the header's bytes, then compresses the rest.
        frame = EncodeReplayHeader(header);
        headerHandedOver = true;
    }
    frame.insert(frame.end(), open.begin(), open.end());
    {
        std::lock_guard<std::mutex> lock(mutex);
        full.push_back(std::move(frame));
    }
    open.clear();
    wake.notify_one();
}

void ReplayRecorder::Work()
{
    bool first = true;
    for (;;) {
        std::vector<uint8_t> raw;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !full.empty(); });
            // An empty queue here means stopping is set, so the worker ends only after taking
            // every queued frame.
            if (full.empty())
                return;
            raw = std::move(full.front());
            full.pop_front();
        }
        if (failed.load())
            continue;
        // Must match the length of what EncodeReplayHeader put in front of the first frame, as
        // these bytes are written uncompressed.
        const size_t headerBytes = first ? kReplayFixedHeaderBytes + header.mapName.size() : 0;
        first = false;
        const std::span<const uint8_t> records(raw.data() + headerBytes, raw.size() - headerBytes);
        std::vector<uint8_t> frame;
        try {
            frame = CompressReplayFrame(records);
        } catch (const std::exception& error) {
            Fail(error.what());
            continue;
        }
        // Cleared so that a failure which sets no errno is reported as EIO, not with a stale
        // error.
        errno = 0;
        const bool written = std::fwrite(raw.data(), 1, headerBytes, file) == headerBytes &&
                             std::fwrite(frame.data(), 1, frame.size(), file) == frame.size() &&
                             std::fflush(file) == 0;
        if (!written)
            Fail("cannot write " + path.string() + ": " + std::strerror(errno ? errno : EIO));
    }
}

void ReplayRecorder::Fail(const std::string& why)
{
    // Either thread may fail; the exchange lets only the first one print.
    if (failed.exchange(true))
        return;
    err << "Replay recording stopped: " << why << std::endl;
}

} // namespace Dravo
