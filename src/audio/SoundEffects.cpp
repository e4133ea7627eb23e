#include "audio/SoundEffects.h"

#include "audio/AudioComponent.h"
#include "audio/ComponentRegistry.h"

#include <utility>

namespace Dravo {

namespace {

Entity Attach(AudioComponent component)
{
    static Entity next = kFirstSoundEntity;
    ComponentArray<AudioComponent>& components = ComponentRegistry::GetComponentArray<AudioComponent>();
    // Entities of sounds that played out are free again; one still playing is skipped.
    for (Entity tries = 0; tries <= kLastSoundEntity - kFirstSoundEntity; ++tries) {
        const Entity entity = next;
        next = next == kLastSoundEntity ? kFirstSoundEntity : next + 1;
        if (components.Add(entity, component))
            return entity;
    }
    return 0;
}

AudioComponent OneShot(const char* asset)
{
    AudioComponent component;
    component.asset = asset;
    component.oneShot = true;
    return component;
}

} // namespace

Entity PlaySound(const char* asset)
{
    return Attach(OneShot(asset));
}

Entity PlaySoundAt(const char* asset, float x, float y, float z)
{
    AudioComponent component = OneShot(asset);
    component.positional = true;
    component.position[0] = x;
    component.position[1] = y;
    component.position[2] = z;
    return Attach(std::move(component));
}

void SetListenerPosition(float x, float y, float z)
{
    ComponentArray<AudioListener>& listeners = ComponentRegistry::GetComponentArray<AudioListener>();
    listeners.Remove(kListenerEntity);
    AudioListener listener;
    listener.position[0] = x;
    listener.position[1] = y;
    listener.position[2] = z;
    listeners.Add(kListenerEntity, listener);
}

} // namespace Dravo
