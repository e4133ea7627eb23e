// The game's assets for renderer tests: the generated content and the shader sources, by
// the paths the renderer asks for.
#pragma once
#include "render/Renderer.h"

namespace Dravo::TestAssets {

// Serves every generated asset and the four shaders; throws "Failed to load asset <path>"
// for anything else.
Renderer::AssetReader GameAssets();

// The game's bitmaps, textures and models (game/ClientContent.h), as the loading screen hands
// them to the renderer.
RenderableList GameRenderables();

} // namespace Dravo::TestAssets
