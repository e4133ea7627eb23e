// The replays folder of the game folder: the name of a new replay, the replays it holds (newest
// first), and keeping only the newest ones.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Dravo {

constexpr const char* kReplayFolder = "replays";
constexpr const char* kReplayExtension = ".vrp";
constexpr size_t kReplaysKept = 20;

struct ReplayEntry {
    std::filesystem::path path;
    std::string name;   // the file name, extension included
    uintmax_t bytes = 0;
};

// `folder`/<date>_<time>.vrp for the local time `nowMs` (ms since 1970), as
// "2026-12-15_16-23-14.vrp"; "_2", "_3", ... is added when that name is taken. Creates the folder
// when missing (throws std::filesystem::filesystem_error when it cannot).
std::filesystem::path NewReplayPath(const std::filesystem::path& folder, int64_t nowMs);
// The replay files (extension .vrp, regular files) in `folder`, newest first: by time of the
// last write, then by name. None when the folder is missing.
std::vector<ReplayEntry> ListReplays(const std::filesystem::path& folder);
// Deletes the oldest replays of `folder` until at most `keep` are left; returns how many went.
size_t PruneReplays(const std::filesystem::path& folder, size_t keep);

} // namespace Dravo
