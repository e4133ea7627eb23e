/*
 * Turns each play call into a one-shot component on the next free entity of the sound range, while
 * the listener sits on one fixed entity and is replaced at every move.
 */
#include "audio/SoundEffects.h"

#include "audio/AudioComponent.h"
#include "audio/ComponentRegistry.h"

#include <utility>

namespace Dravo {

struct SoundEffects::Request {
    const char* asset;
    bool positional = false;
    float position[3] = {0.0f, 0.0f, 0.0f};
};

Entity SoundEffects::Attach(const Request& request)
{
    AudioComponent component;
    component.asset = request.asset;
    component.oneShot = true;
    component.positional = request.positional;
    for (int i = 0; i < 3; ++i)
        component.position[i] = request.position[i];
    ComponentArray<AudioComponent>& array = components.GetComponentArray<AudioComponent>();
    // Entities of sounds that played out are free again; one still playing is skipped.
    for (Entity tries = 0; tries <= kLastSoundEntity - kFirstSoundEntity; ++tries) {
        const Entity entity = next;
        // Moves on before the attempt, so taken entities are passed over too; after 0x7fffffff
        // comes 0x40000000.
        next = next == kLastSoundEntity ? kFirstSoundEntity : next + 1;
        // Add gets a copy and refuses a taken entity, so the same component serves the next try.
        if (array.Add(entity, component))
            return entity;
    }
    // 0 lies below the range, so it never names a sound.
    return 0;
}

Entity SoundEffects::PlaySound(const char* asset)
{
    return Attach({asset});
}

Entity SoundEffects::PlaySoundAt(const char* asset, float x, float y, float z)
{
    return Attach({asset, true, {x, y, z}});
}

void SoundEffects::SetListenerPosition(float x, float y, float z)
{
    ComponentArray<AudioListener>& listeners = components.GetComponentArray<AudioListener>();
    // Add keeps an existing component, so without this removal the listener would stay at its
    // first position.
    listeners.Remove(kListenerEntity);
    AudioListener listener;
    listener.position[0] = x;
    listener.position[1] = y;
    listener.position[2] = z;
    listeners.Add(kListenerEntity, listener);
}

} // namespace Dravo
