// The server browser: Refresh, a "Lan servers" checkbox and Back; it lists no servers.
#pragma once
#include "app/IClientState.h"
#include "ui/GuiElement.h"

namespace Dravo {

class ServerBrowser : public IClientState {
public:
    ServerBrowser(IClientStateHandler* handler, int32_t width, int32_t height);

    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
    void OnMouseDown(int32_t button) override;

    GuiElement root;
    GuiButton refreshButton;
    GuiButton backButton;
    GuiCheckbox lanCheckbox;
};

} // namespace Dravo
