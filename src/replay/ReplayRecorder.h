// Records one match into a replay file: the main thread only appends records to a buffer; a
// worker thread compresses each full buffer into a zstd frame and writes it. A failed write
// (a full disk) costs one line on the error stream and ends the recording, never the match.
#pragma once
#include "replay/ReplayFile.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <iosfwd>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace Dravo {

class ReplayRecorder {
public:
    // A frame is closed once it spans this much match time or holds this many bytes: a crash
    // loses at most about a second of the match.
    static constexpr uint32_t kFrameSpanMs = 1000;
    static constexpr size_t kFrameBytes = kMaxFrameBytes / 4;

    // Creates the file at `path` (the folder must exist). The header goes out with the first
    // frame, with the own unit taken from a unit-id packet recorded before it. When the file
    // cannot be created, writes one line on `err` and records nothing.
    ReplayRecorder(std::filesystem::path path, ReplayHeader header, std::ostream& err);
    // Writes what is left as a last frame and waits for the worker.
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // One packet accepted at `timeMs` since the match began (negative counts as 0). Cheap: the
    // bytes are copied into the open frame, which is handed to the worker when full.
    void Record(int64_t timeMs, std::span<const uint8_t> packet);
    // False once a write failed or the file could not be created.
    bool IsRecording() const { return !failed.load(); }
    const std::filesystem::path& Path() const { return path; }

private:
    void HandOver();
    void Work();
    // One line on the error stream, then nothing more is written.
    void Fail(const std::string& why);

    std::filesystem::path path;
    ReplayHeader header;
    std::ostream& err;
    std::atomic<bool> failed{false};

    // Main thread only.
    std::vector<uint8_t> open;  // raw records of the frame being filled
    uint32_t openSinceMs = 0;   // time of its first record
    bool headerHandedOver = false;
    uint32_t lastTimeMs = 0;

    // Shared with the worker.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<uint8_t>> full; // raw frames; the first one carries the header first
    bool stopping = false;
    std::FILE* file = nullptr;
    std::thread worker;
};

} // namespace Dravo
