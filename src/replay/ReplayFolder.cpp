// Naming, listing and pruning the replays folder.
#include "replay/ReplayFolder.h"

#include <algorithm>
#include <ctime>

namespace Dravo {

namespace fs = std::filesystem;

// Picks a name from the local time and creates the folder, but not the file: until the caller
// writes it, a second call within the same second returns the same path.
fs::path NewReplayPath(const fs::path& folder, int64_t nowMs)
{
    fs::create_directories(folder);
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    fs::path path = folder / (std::string(stamp) + kReplayExtension);
    // The plain name counts as the first, so suffixes start at _2.
    for (int n = 2; fs::exists(path); ++n)
        path = folder / (std::string(stamp) + "_" + std::to_string(n) + kReplayExtension);
    return path;
}

std::vector<ReplayEntry> ListReplays(const fs::path& folder)
{
    struct Found {
        ReplayEntry entry;
        fs::file_time_type written;
    };
    std::vector<Found> found;
    std::error_code error;
    // A folder that cannot be opened gives an empty list; an error midway ends the list there.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Separate from `error`, so that trouble with one file does not end the loop.
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || it->path().extension() != kReplayExtension)
            continue;
        const uintmax_t bytes = it->file_size(fileError);
        const fs::file_time_type written = it->last_write_time(fileError);
        if (fileError)
            continue;
        found.push_back({{it->path(), it->path().filename().string(), bytes}, written});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Newest first; for equal times the greater name leads, which puts a _2 file before the
        // plain one.
        return a.written != b.written ? a.written > b.written : a.entry.name > b.entry.name;
    });
    std::vector<ReplayEntry> entries;
    for (Found& f : found)
        entries.push_back(std::move(f.entry));
    return entries;
}

size_t PruneReplays(const fs::path& folder, size_t keep)
{
    const std::vector<ReplayEntry> entries = ListReplays(folder);
    size_t removed = 0;
    // The list is newest first, so the files from index keep on are the oldest. One that cannot be
    // removed is passed over and not counted.
    for (size_t i = keep; i < entries.size(); ++i) {
        std::error_code error;
        removed += fs::remove(entries[i].path, error) ? 1 : 0;
    }
    return removed;
}

} // namespace Dravo
