// The client's sound output: plays one WAV file for every entity with an AudioComponent.
#pragma once
#include "audio/AudioComponent.h"
#include "audio/ComponentRegistry.h"
#include "audio/DravoSystem.h"

#include <map>
#include <memory>
#include <string>

namespace Dravo {

class AlOutput;

class AudioSystem : public DravoSystem {
public:
    AudioSystem();
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Opens the default output device; master volume and the per-sound gain start at 1.
    // False when there is no usable device; nothing is logged, and Update and
    // SetMasterVolume then do nothing. A second call on an open system changes nothing.
    bool Init();

    // Once per frame: starts every component not yet started (on failure "Failed to play
    // sound" on standard error, retried next frame), stops and removes finished ones.
    void Update() override;

    // Clamps to 0..1 and applies at once to everything playing.
    void SetMasterVolume(float volume);

    // The master volume in effect, 0 when the system has no device.
    float GetMasterVolume() const;

    // True while the entity's sound is started and still playing its samples; owners use it
    // to learn when to set the finished flag.
    bool IsPlaying(Entity entity) const;

private:
    // Starts the component's sound; false when the file or the output refused it.
    bool Start(Entity entity, AudioComponent& component);
    // Releases voices whose component was removed or replaced without finishing.
    void ReleaseOrphanVoices(ComponentArray<AudioComponent>& components);

    std::unique_ptr<AlOutput> output;
    // The one gain stage every sound passes through between its source and the master
    // volume; applied to each voice when it is created.
    float submixGain = 1.0f;
    // Voices this system started, by entity. Declared after the output so they are
    // released before it.
    std::map<Entity, std::unique_ptr<AudioVoice>> voices;
};

// Attaches a sound request for the WAV file at path to the entity; the audio system starts
// it at its next Update. False when the entity already has an AudioComponent.
bool AttachSound(Entity entity, std::string path);

} // namespace Dravo
