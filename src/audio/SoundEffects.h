// Fire-and-forget sound requests that the AudioSystem plays at its next Update: each request
// is an AudioComponent on an entity of its own, written to the registry the sounds are given.
#pragma once
#include "audio/ComponentArray.h"

namespace Dravo {

class ComponentRegistry;

// Entities of fire-and-forget sounds are taken from this range, one after another.
inline constexpr Entity kFirstSoundEntity = 0x40000000;
inline constexpr Entity kLastSoundEntity = 0x7fffffff;

class SoundEffects {
public:
    // Writes its requests and the listener to `components` (not owned; outlives this).
    explicit SoundEffects(ComponentRegistry& components) : components(components) {}
    SoundEffects(const SoundEffects&) = delete;
    SoundEffects& operator=(const SoundEffects&) = delete;

    // Plays the asset centred on the listener (interface sounds). Returns the entity that
    // carries the request; the request is dropped when every entity of the range is busy
    // (returns 0).
    Entity PlaySound(const char* asset);

    // Plays the asset at a point of the world (world units), heard relative to the listener.
    Entity PlaySoundAt(const char* asset, float x, float y, float z);

    // Puts the listener at a point of the world: the camera's ground point during a match.
    void SetListenerPosition(float x, float y, float z);

private:
    struct Request;
    Entity Attach(const Request& request);

    ComponentRegistry& components;
    // The entity the next request tries first; entities of sounds that played out are free
    // again, so it wraps around the range.
    Entity next = kFirstSoundEntity;
};

} // namespace Dravo
