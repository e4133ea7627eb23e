// Drawing the match's scene through the renderer's public operations: the map, each object's
// model posed by its clip, and each particle system's emitters.
#pragma once
#include "match/GameObject.h"

namespace Dravo {

class Renderer;

// A particle system draws each of its emitters; any other object its model. Null draws nothing.
void DrawObject(Renderer& renderer, const GameObject* object);

// The map, then every object in key order.
void DrawScene(Renderer& renderer, const SceneMap& scene);

} // namespace Dravo
