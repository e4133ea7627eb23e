#include "states/CLoadingState.h"

#include "assets/AssetManager.h"
#include "render/Renderer.h"
#include "states/CConnectingState.h"

namespace Dravo {

CLoadingState::CLoadingState(IClientStateHandler* handler, int32_t width, int32_t height,
                             std::string connectAddress)
    : IClientState(handler, width, height), assets(handler->GetAssetManager()), renderer(handler->GetRenderer()),
      connectAddress(std::move(connectAddress))
{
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
        for (const char* archive : kArchives)
            assets->MountArchive(archive);
        messageIndex = 1;
        renderer->LoadRenderables(assets);
    } catch (...) {
        failure = std::current_exception();
    }
    finished = true;
}

void CLoadingState::Update(float)
{
    if (!finished)
        return;
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    if (connectAddress.empty())
        handler->GoToMainMenu();
    else
        handler->SetState(new CConnectingState(connectAddress, handler, width, height));
}

void CLoadingState::Render(Renderer* renderer)
{
    renderer->DrawText(width / 2 - 50, height / 2 - 50, 100, 100, messages[messageIndex.load()]);
}

} // namespace Dravo
