#include "render/Renderer.h"

// Placeholder until the OpenGL renderer lands: every operation accepts its arguments and draws nothing.

namespace Dravo {

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

void Renderer::Initialize(RenderSurface*, bool, int32_t, int32_t) {}
void Renderer::BeginFrame() {}
void Renderer::UpdateCamera() {}
bool Renderer::EndFrame() { return true; }
void Renderer::Resize(int32_t, int32_t) {}
void Renderer::SetFullscreen(bool) {}
void Renderer::LoadRenderables(AssetManager*) {}
void Renderer::DrawBitmap(float, float, float, float, std::string) {}
void Renderer::DrawRect(int32_t, int32_t, int32_t, int32_t, Color3) {}
void Renderer::FillRect(int32_t, int32_t, int32_t, int32_t, Color3) {}
void Renderer::FillShape(const Point2*, int32_t, Color3) {}
void Renderer::DrawCooldown(float, float, float, float, float) {}
void Renderer::DrawText(int32_t, int32_t, int32_t, int32_t, std::string) {}
void Renderer::DrawText(int32_t, int32_t, int32_t, int32_t, Color3, std::string) {}
void Renderer::DrawMap() {}
void Renderer::DrawObject(GameObject*) {}

} // namespace Dravo
