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

// The map's model, then the units and effects in one ascending order of their keys (an effect
// before a unit under an equal key): server effects, keyed by frame counts, come before the
// units' server ids and move markers, keyed by the clock's milliseconds, after them. Effects
// blend over what is drawn before them, so this order is part of what the player sees.
void DrawScene(Renderer& renderer, const UnitMap& units, const EffectMap& effects);

} // namespace Dravo
