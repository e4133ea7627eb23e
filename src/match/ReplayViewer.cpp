/*
 * Plays a recorded match by feeding its packets to an ordinary Game over an offline connection.
 * Update advances the playback time, Feed hands over the records that are due, and the game then
 * updates against the viewer's clock. Render lays a progress bar over the bottom of the match, and
 * the pause and speed keys are taken before the rest reach the game.
 */
#include "match/ReplayViewer.h"

#include "net/ClientNetworkManager.h"
#include "render/Renderer.h"

#include <algorithm>
#include <iostream>

namespace Dravo {

namespace {

const Color3 kBarBack{0.0f, 0.0f, 0.0f};
const Color3 kBarDone{0.25f, 0.35f, 0.6f};

// The viewer's services for its match: its clock, and watching only.
GameServices WatchServices(GameServices services, const int64_t& clockMs)
{
    // The clock is captured by reference, so the viewer must stay in place and alive for as long
    // as the game may ask for the time.
    services.clock = [&clockMs] { return clockMs; };
    services.watchOnly = true;
    services.record = {};
    return services;
}

} // namespace

ReplayViewer::ReplayViewer(IClientStateHandler* handler, int32_t width, int32_t height,
                           const std::filesystem::path& path, ReplayViewerOptions options)
    : ReplayViewer(handler, width, height, ReadReplayFile(path), path.filename().string(), std::move(options))
{
}

// SummariseReplay must read the file before reader takes it over. Members are initialised in the
// order the class declares them, so summary has to be declared ahead of reader.
ReplayViewer::ReplayViewer(IClientStateHandler* handler, int32_t width, int32_t height, std::vector<uint8_t> file,
                           std::string name, ReplayViewerOptions options)
    : IClientState(handler, width, height),
      name(std::move(name)),
      out(options.services.out ? *options.services.out : std::cout),
      err(options.services.err ? *options.services.err : std::cerr),
      summary(SummariseReplay(file)),
      reader(std::move(file)),
      pauseAtMs(options.pauseAtMs)
{
    out << "Playing replay " << this->name << " (" << FormatReplayTime(summary.lengthMs) << ")" << std::endl;
    if (summary.cutShort)
        err << "Replay " << this->name << " was cut short: it plays up to "
                  << FormatReplayTime(summary.lengthMs) << std::endl;
    auto connection = std::make_unique<ClientNetworkManager>(out, err);
    connection->Initialize(nullptr);
    connection->ConnectOffline();
    // The raw pointer is taken before ownership passes to the game; it is valid only while the
    // game keeps the connection.
    network = connection.get();
    game = std::make_unique<Game>(std::move(connection), handler, width, height,
                                  WatchServices(std::move(options.services), clockMs));
}

void ReplayViewer::Feed(int64_t untilMs)
{
    while (!fileDone) {
        // The batch is used up: fetch the next frame. An empty frame simply comes back here.
        if (nextRecord == records.size()) {
            records.clear();
            nextRecord = 0;
            if (!reader.NextFrame(records)) {
                fileDone = true;
                return;
            }
            continue;
        }
        ReplayRecord& record = records[nextRecord];
        // The record stays queued for a later call. Stopping here relies on records being in time
        // order.
        if (record.timeMs > untilMs)
            return;
        ++nextRecord;
        // Each packet is received at its own recorded time: in a step from 100 to 400, records at
        // 150 and 300 see those times, not 400.
        clockMs = record.timeMs;
        network->Receive(std::move(record.packet));
    }
}

void ReplayViewer::Update(float frameTimeMs)
{
    // Copied on each update so that a changed frame size reaches the game.
    game->width = width;
    game->height = height;
    double step = paused ? 0.0 : static_cast<double>(frameTimeMs) * speed;
    // The step is cut to land exactly on the pause time: at 990 with a frame of 16 ms at speed 2,
    // a pause at 1000 shortens 32 to 10. Setting pauseAtMs to -1 makes it happen once.
    if (pauseAtMs >= 0 && elapsedMs + step >= static_cast<double>(pauseAtMs)) {
        step = std::max(0.0, static_cast<double>(pauseAtMs) - elapsedMs);
        paused = true;
        pauseAtMs = -1;
        out << "Replay paused at " << static_cast<int64_t>(elapsedMs + step) << " ms" << std::endl;
    }
    elapsedMs += step;
    try {
        Feed(static_cast<int64_t>(elapsedMs));
        clockMs = static_cast<int64_t>(elapsedMs);
        // The game gets the real frame time and, separately, the playback rate: 0 when paused, 2
        // at double speed, 0.625 for 10 ms played in a 16 ms frame.
        game->SetPlaybackRate(frameTimeMs > 0.0f ? static_cast<float>(step / frameTimeMs) : 0.0f);
        game->Update(frameTimeMs);
    } catch (const std::exception& error) {
        const std::string message = "Cannot play " + name + ": " + error.what();
        err << message << std::endl;
        // Leaving comes last, with the message in a local string, so nothing here uses the viewer
        // afterwards.
        handler->GoToReplays(message);
    }
}

void ReplayViewer::Render(Renderer* renderer)
{
    game->Render(renderer);
    const int32_t top = height - kBarHeight;
    renderer->FillRect(0, top, width, kBarHeight, kBarBack);
    // At least 1, so an empty replay does not divide by zero. The clamp is needed because
    // elapsedMs keeps growing after the last record.
    const double total = std::max<double>(1.0, static_cast<double>(summary.lengthMs));
    const double done = std::clamp(elapsedMs / total, 0.0, 1.0);
    renderer->FillRect(0, top, static_cast<int32_t>(done * width), kBarHeight, kBarDone);
    renderer->DrawText(0, top, width, kBarHeight, BarText());
}

std::string ReplayViewer::BarText() const
{
    std::string text = FormatReplayTime(ElapsedMs()) + " / " + FormatReplayTime(summary.lengthMs);
    if (paused)
        return text + " paused";
    if (speed != 1)
        return text + " x" + std::to_string(speed);
    return text;
}

// Space and the speed keys belong to the viewer; every other key goes to the match (camera
// keys, Y to follow the recorded player's champion, Escape, F3).
void ReplayViewer::OnKeyDown(uint8_t code)
{
    if (code == kPauseKey) {
        paused = !paused;
        return;
    }
    for (uint8_t key : kSpeedKeys)
        if (code == key) {
            // The key's code less '0' is the speed, so '2' plays at 2; kSpeedKeys must hold digits
            // only.
            speed = key - '0';
            return;
        }
    game->OnKeyDown(code);
}

void ReplayViewer::OnKeyUp(uint8_t code)
{
    if (code == kPauseKey)
        return;
    game->OnKeyUp(code);
}

void ReplayViewer::OnMouseMove(int32_t x, int32_t y)
{
    IClientState::OnMouseMove(x, y);
    game->OnMouseMove(x, y);
}

} // namespace Dravo
