// First screen of every run: mounts the eight archives and the optional Sounds.pak, and loads
// the renderables on a worker thread while the main thread keeps drawing the progress message.
#pragma once
#include "app/IClientState.h"

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace Dravo {

struct PreparedRenderables;
struct RenderableList;

class CLoadingState : public IClientState {
public:
    // The archives, mounted in this order (search order of the asset manager).
    static constexpr const char* kArchives[] = {
        "Persons/_Generic.pak", "Persons/ChessPerson.pak", "Buildings/Tower.pak",        "Persons/Minion.pak",
        "UI/Buttons/MenuButton.pak", "UI/MoveTo.pak",     "Maps/Map1.pak", "Shaders.pak",
    };

    // The game's bitmaps, textures and models (game/ClientContent.h) as the renderer loads them.
    static RenderableList GameRenderables();

    // The part of the loading that needs no window: mounts the archives, reads the
    // renderables and decodes their images (any thread). Throws what mounting or reading throws.
    using Prepared = std::unique_ptr<PreparedRenderables>;
    static Prepared MountAndPrepare(AssetManager* assets);

    // Starts the worker at once. With `started`, the worker takes the archives and the prepared
    // renderables from it (the client begins MountAndPrepare before its window exists);
    // otherwise it does that part itself first.
    CLoadingState(IClientStateHandler* handler, int32_t width, int32_t height, std::string connectAddress,
                  std::future<Prepared> started = {});
    // Waits for the worker: the renderer and the asset manager outlive it.
    ~CLoadingState() override;

    // Once the worker has finished: joins it, rethrows its error, and moves on to the main
    // menu or, with a connect address, to the connecting screen.
    void Update(float frameTimeMs) override;
    // The current message centred on the screen.
    void Render(Renderer* renderer) override;
    // Its progress lines come from the loading thread, without an event: drawn every turn.
    FramePace Pace() const override { return FramePace::AnimatedMenu; }

    int32_t MessageIndex() const { return messageIndex.load(); }
    bool IsFinished() const { return finished.load(); }

private:
    void Work();
    static void MountSounds(AssetManager* assets);

    AssetManager* assets;
    Renderer* renderer;
    std::atomic<int32_t> messageIndex{0};
    // Frames drawn so far: the first always shows the first message, and the screen stays up
    // until both messages have been drawn, however quickly the loading went.
    int32_t framesDrawn = 0;
    std::future<Prepared> started;
    std::atomic<bool> finished{false};
    const std::string messages[2] = {"Loading Assets...", "Loading Shaders..."};
    std::exception_ptr failure; // written by the worker before finished is set
    std::string connectAddress;
    std::thread worker;
};

} // namespace Dravo
