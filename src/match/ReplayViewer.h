// Plays a replay file through the same match state as a live match (scene, HUD, effects): the
// recorded packets are handed, at their recorded times, to an offline connection whose checks
// and handlers are the live ones; the player's commands go nowhere. Space pauses, 1 / 2 / 4 set
// the speed, the camera keys of the match work as in a match, Escape returns to the main menu.
// A bar at the bottom shows elapsed and total time.
#pragma once
#include "app/IClientState.h"
#include "match/Game.h"
#include "replay/ReplayFile.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Dravo {

struct ReplayViewerOptions {
    // Playback pauses by itself at this match time (ms) and says so on standard output: a
    // fixed point for screenshots. Negative: never.
    int64_t pauseAtMs = -1;
    GameServices services; // clock and watchOnly are set by the viewer
};

class ReplayViewer : public IClientState {
public:
    static constexpr int32_t kBarHeight = 20;
    static constexpr uint8_t kPauseKey = 32; // Space
    static constexpr uint8_t kSpeedKeys[3] = {'1', '2', '4'};

    // Reads and checks the whole file first. Throws ReplayError with the reason it cannot be
    // played; the match's own errors (assets) pass through.
    ReplayViewer(IClientStateHandler* handler, int32_t width, int32_t height, const std::filesystem::path& path,
                 ReplayViewerOptions options = {});
    // The same from the file's bytes; `name` is what messages call it.
    ReplayViewer(IClientStateHandler* handler, int32_t width, int32_t height, std::vector<uint8_t> file,
                 std::string name, ReplayViewerOptions options = {});

    // Advances the replay by the frame time times the speed (nothing while paused), hands the
    // match every record due, then updates the match. A record the match cannot take (an error
    // of the match, as a live match would end with) stops the replay: one line on standard
    // error and the replay list with "Cannot play <name>: <reason>".
    void Update(float frameTimeMs) override;
    // The match, then the time bar over the bottom of the screen.
    void Render(Renderer* renderer) override;
    // Drawn every turn at the player's frame cap, like the match.
    FramePace Pace() const override { return FramePace::Match; }
    void OnKeyDown(uint8_t code) override;
    void OnKeyUp(uint8_t code) override;
    void OnMouseDown(int32_t button) override { game->OnMouseDown(button); }
    void OnMouseUp(int32_t button) override { game->OnMouseUp(button); }
    void OnMouseMove(int32_t x, int32_t y) override;

    int64_t ElapsedMs() const { return static_cast<int64_t>(elapsedMs); }
    int64_t LengthMs() const { return summary.lengthMs; }
    bool IsPaused() const { return paused; }
    int32_t Speed() const { return speed; }
    const ReplaySummary& Summary() const { return summary; }
    const Game& Match() const { return *game; }
    // "mm:ss / mm:ss", with " paused" or " x2" / " x4" after it.
    std::string BarText() const;

private:
    // Hands the match every record up to `untilMs`, each at its own time.
    void Feed(int64_t untilMs);

    std::string name;
    std::ostream& out;
    std::ostream& err;
    ReplaySummary summary;
    ReplayReader reader;
    std::vector<ReplayRecord> records; // of the current frame
    size_t nextRecord = 0;
    bool fileDone = false;

    double elapsedMs = 0.0;
    int64_t clockMs = 0; // what the match's clock reads
    bool paused = false;
    int32_t speed = 1;
    int64_t pauseAtMs;

    ClientNetworkManager* network = nullptr; // owned by the match
    std::unique_ptr<Game> game;
};

} // namespace Dravo
