// A request to play one WAV file for an entity, run by the AudioSystem, and the listener that
// positional sounds are heard from.
#pragma once
#include "audio/ComponentArray.h"

#include <string>

namespace Dravo {

class AudioVoice; // one playing sound in the output layer; owned by the AudioSystem

struct AudioComponent {
    // The WAV file on disk, relative to the working directory (not inside a .pak).
    std::string path;
    // When not empty, the sound is this asset of the system's sound source (an entry of
    // Sounds.pak) and path is not used.
    std::string asset;
    // Placed at position (world units) and quieter with its distance from the listener;
    // otherwise centred on the listener at full gain.
    bool positional = false;
    float position[3] = {0.0f, 0.0f, 0.0f};
    // The sound's own gain, below the master volume.
    float gain = 1.0f;
    // Fire and forget: the system removes the component once the sound has played out, and
    // drops it when it cannot play; its voice may give way to a newer, louder sound.
    bool oneShot = false;
    // Set by the system once the sound has started; cleared again only by removal.
    bool started = false;
    // The sound's voice; meaningful only when started. Not owned.
    AudioVoice* voice = nullptr;
    // Set by the owner: the next Update stops the sound and removes the component.
    bool finished = false;
};

// Where positional sounds are heard from (world units). The system reads the one attached
// to kListenerEntity at each Update; without it the listener stays where it was last put
// (the origin at first).
struct AudioListener {
    float position[3] = {0.0f, 0.0f, 0.0f};
};
inline constexpr Entity kListenerEntity = 0x3fffffff;

} // namespace Dravo
