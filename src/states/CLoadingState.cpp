/*
 * Shows the loading messages while a worker mounts the archives and loads the renderables, then
 * opens the main menu or connects to the given address. The worker reports through messageIndex,
 * failure and finished; Update, on the main thread, joins it and acts on the outcome.
 */
#include "states/CLoadingState.h"

#include "assets/AssetManager.h"
#include "game/ClientContent.h"
#include "render/PreparedRenderables.h"
#include "render/Renderer.h"
#include "states/CConnectingState.h"

#include <iostream>
#include <stdexcept>

namespace Dravo {

RenderableList CLoadingState::GameRenderables()
{
    return RenderableList::From(kBitmaps, kTextures, kModels);
}

CLoadingState::Prepared CLoadingState::MountAndPrepare(AssetManager* assets)
{
    for (const char* archive : kArchives)
        assets->MountArchive(archive);
    MountSounds(assets);
    return Renderer::PrepareRenderables(assets, GameRenderables());
}

CLoadingState::CLoadingState(IClientStateHandler* handler, int32_t width, int32_t height,
                             std::string connectAddress, std::future<Prepared> started)
    : IClientState(handler, width, height), assets(handler->GetAssetManager()), renderer(handler->GetRenderer()),
      started(std::move(started)), connectAddress(std::move(connectAddress))
{
    // Started in the body, once the members initialised above are ready for the worker to use.
    worker = std::thread([this] { Work(); });
}

CLoadingState::~CLoadingState()
{
    if (worker.joinable())
        worker.join();
}

void CLoadingState::Work()
{
    // An error is kept and handed to the main thread, which ends the run with it.
    try {
        // Preparation begun earlier is waited for; otherwise it is done here. An exception from
        // either ends up in failure.
        const Prepared prepared = started.valid() ? started.get() : MountAndPrepare(assets);
        messageIndex = 1;
        renderer->LoadPrepared(*prepared);
    } catch (...) {
        failure = std::current_exception();
    }
    // Set last, after a failure too, so Update finds failure already stored and the join is short.
    finished = true;
}

// The sound effects are optional: without their archive the game runs silently.
void CLoadingState::MountSounds(AssetManager* assets)
{
    try {
        assets->MountArchive(Sounds::kArchive);
    } catch (const std::exception& error) {
        std::cerr << error.what() << ": sound effects are off" << std::endl;
    }
}

void CLoadingState::Update(float)
{
    // At least two frames are drawn, however fast the loading was.
    if (!finished || framesDrawn < 2)
        return;
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    if (connectAddress.empty())
        handler->GoToMainMenu();
    else
        handler->SetState(std::make_unique<CConnectingState>(connectAddress, handler, width, height));
}

void CLoadingState::Render(Renderer* renderer)
{
    // The first frame shows the first message even if the worker is already further.
    const int32_t shown = framesDrawn == 0 ? 0 : messageIndex.load();
    ++framesDrawn;
    renderer->DrawText(width / 2 - 50, height / 2 - 50, 100, 100, messages[shown]);
}

} // namespace Dravo
