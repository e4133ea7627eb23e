// Drawing the match's scene through the renderer's public operations: the map, each object's
// model posed by its clip, and each particle system's emitters.
#pragma once
#include "match/GameObject.h"
#include "match/ParticleSystem.h"

namespace Dravo {

class Renderer;

// A unit's model posed by its clip. Null draws nothing.
void DrawObject(Renderer& renderer, const GameObject* object);
// Each emitter of the effect.
void DrawEffect(Renderer& renderer, const ParticleSystem& effect);

// The units' models, then the map's model, then units fading out (they blend with the ground
// behind them), then the effects in ascending order of their keys. Effects blend without
// writing depth, so drawing them after every model keeps a unit behind a spark from painting
// over it.
void DrawScene(Renderer& renderer, const UnitMap& units, const EffectMap& effects);

} // namespace Dravo
