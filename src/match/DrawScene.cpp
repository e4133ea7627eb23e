#include "match/DrawScene.h"

#include "game/ClientContent.h"
#include "match/ParticleSystem.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace Dravo {

namespace {

// The farthest corner of the particle quad from its middle.
float QuadCornerReach()
{
    float reach = 0.0f;
    for (size_t corner = 0; corner < ParticleEmitter::kQuadVertexCount; ++corner) {
        const float* c = &kParticleQuad[corner * 5];
        reach = std::max(reach, std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
    }
    return reach;
}

// Below 1 while a hiding unit fades out.
float Opacity(const GameObject& object)
{
    return object.hiding ? std::clamp(object.hideMsLeft / kHideFadeMs, 0.0f, 1.0f) : 1.0f;
}

} // namespace

void DrawEffect(Renderer& renderer, const ParticleSystem& system)
{
    for (const auto& source : system.emitters) {
        if (!source)
            continue;
        EmitterInstance emitter;
        emitter.position = {source->position[0], source->position[1], source->position[2]};
        emitter.rotation = {source->rotation[0], source->rotation[1], source->rotation[2]};
        emitter.scale = {source->scale[0], source->scale[1], source->scale[2]};
        emitter.staticAngles = {source->staticAngles[0], source->staticAngles[1], source->staticAngles[2]};
        emitter.hasStaticAngles = source->hasStaticAngles;
        emitter.quadBuffer = source->quadBuffer.get();
        emitter.instanceBuffer = source->instanceBuffer.get();
        emitter.texture = source->textureName;
        static const float cornerReach = QuadCornerReach();
        emitter.cornerReach = cornerReach;
        emitter.particles.reserve(source->particles.size());
        for (const Particle& particle : source->particles)
            emitter.particles.push_back({particle.position[0], particle.position[1], particle.position[2]});
        renderer.DrawEmitter(emitter);
    }
}

void DrawObject(Renderer& renderer, const GameObject* object)
{
    if (!object)
        return;
    ModelInstance model;
    model.renderable = object->renderableName;
    model.position = {object->position[0], object->position[1], object->position[2]};
    model.rotation = {object->rotation[0], object->rotation[1], object->rotation[2]};
    model.animation = object->animation.name;
    model.animationTime = object->animation.time;
    model.opacity = Opacity(*object);
    renderer.DrawModel(model);
}

void DrawScene(Renderer& renderer, const UnitMap& units, const EffectMap& effects)
{
    // Solid units first: the ground drawn after them is rejected by the depth test under them
    // before it is shaded.
    for (const auto& [id, unit] : units)
        if (unit && Opacity(*unit) >= 1.0f)
            DrawObject(renderer, unit.get());
    renderer.DrawMap(kMapModel.name);
    // Fading units blend with what lies behind them, so the ground must be there already.
    for (const auto& [id, unit] : units)
        if (unit && Opacity(*unit) < 1.0f)
            DrawObject(renderer, unit.get());
    // Effects blend without writing depth: drawn last, nothing solid paints over them.
    for (const auto& [id, effect] : effects)
        if (effect)
            DrawEffect(renderer, *effect);
}

} // namespace Dravo
