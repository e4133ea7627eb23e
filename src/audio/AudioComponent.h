// A request to play one WAV file for an entity, run by the AudioSystem.
#pragma once
#include <string>

namespace Dravo {

class AudioVoice; // one playing sound in the output layer; owned by the AudioSystem

struct AudioComponent {
    // The WAV file on disk, relative to the working directory (not inside a .pak).
    std::string path;
    // Set by the system once the sound has started; cleared again only by removal.
    bool started = false;
    // The sound's voice; meaningful only when started. Not owned.
    AudioVoice* voice = nullptr;
    // Set by the owner: the next Update stops the sound and removes the component.
    bool finished = false;
};

} // namespace Dravo
