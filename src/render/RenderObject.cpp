// Draws a scene object of the match: its model posed by its clip, or, for a particle system,
// each of its emitters. Reads the objects' public fields and nothing else.
#include "render/Renderer.h"

#include "match/GameObject.h"
#include "match/ParticleSystem.h"

namespace Dravo {

// Copies the object's public fields into a short-lived record and hands it to DrawEmitter or
// DrawModel. The record is built afresh on each call, so a change to the object shows at its next
// draw. A null object draws nothing.
void Renderer::DrawObject(GameObject* object)
{
    if (!object)
        return;
    // A particle system returns at the end of this branch, so its own renderable name and clip are
    // not drawn even when it has no emitters.
    if (const auto* system = dynamic_cast<const ParticleSystem*>(object)) {
        for (const auto& source : system->emitters) {
            if (!source)
                continue;
            EmitterInstance emitter;
            emitter.position = {source->position[0], source->position[1], source->position[2]};
            emitter.rotation = {source->rotation[0], source->rotation[1], source->rotation[2]};
            emitter.scale = {source->scale[0], source->scale[1], source->scale[2]};
            emitter.staticAngles = {source->staticAngles[0], source->staticAngles[1], source->staticAngles[2]};
            emitter.hasStaticAngles = source->hasStaticAngles;
            // Plain pointers: the buffers stay owned by the source, which must outlive the
            // DrawEmitter call below.
            emitter.quadBuffer = source->quadBuffer.get();
            emitter.instanceBuffer = source->instanceBuffer.get();
            emitter.texture = source->textureName;
            emitter.particles.reserve(source->particles.size());
            for (const Particle& particle : source->particles)
                emitter.particles.push_back({particle.position[0], particle.position[1], particle.position[2]});
            DrawEmitter(emitter);
        }
        return;
    }
    ModelInstance model;
    model.renderable = object->renderableName;
    model.position = {object->position[0], object->position[1], object->position[2]};
    model.rotation = {object->rotation[0], object->rotation[1], object->rotation[2]};
    model.animation = object->animation.name;
    model.animationTime = object->animation.time;
    DrawModel(model);
}

} // namespace Dravo
