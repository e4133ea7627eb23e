// The client's sound output: plays one WAV file for every entity with an AudioComponent.
#pragma once
#include "audio/AudioComponent.h"
#include "audio/ComponentRegistry.h"
#include "audio/DravoSystem.h"
#include "audio/WaveFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Dravo {

class AlOutput;

class AudioSystem : public DravoSystem {
public:
    // The bytes of a sound asset (an entry of Sounds.pak), or nothing when there is none.
    using SoundSource = std::function<std::optional<std::vector<uint8_t>>(const std::string& asset)>;

    // Voices playing at once, at most. A big fight asks for more: the quietest go first and,
    // among those about as quiet, the oldest (see MakeRoom).
    static constexpr size_t kMaxVoices = 24;

    // Plays the components of `components` (not owned; outlives the system).
    explicit AudioSystem(ComponentRegistry& components);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Opens the default output device; master volume and the per-sound gain start at 1.
    // False when there is no usable device; nothing is logged, and Update and
    // SetMasterVolume then do nothing. A second call on an open system changes nothing.
    bool Init();

    // Where components with an asset name find their bytes. Each asset is read and decoded
    // once; a missing one is dropped without a word (whoever mounts the archives says once
    // that it is missing), one that does not decode or play is reported once.
    void SetSoundSource(SoundSource source);

    // Once per frame: moves the listener, stops and removes finished components (one-shot
    // ones once their sound has played out), then starts every component not yet started;
    // of one-shot requests for the same asset in one frame only the loudest plays.
    // A file component that fails writes "Failed to play sound" on standard error and is
    // retried next frame; a one-shot component that fails is dropped. Without a device,
    // one-shot components are dropped at once.
    void Update() override;

    // Clamps to 0..1 and applies at once to everything playing.
    void SetMasterVolume(float volume);

    // The master volume in effect, 0 when the system has no device.
    float GetMasterVolume() const;

    // True while the entity's sound is started and still playing its samples; owners use it
    // to learn when to set the finished flag.
    bool IsPlaying(Entity entity) const;

    // The voices held at the moment (playing, or idle until their owner finishes them).
    size_t VoiceCount() const { return voices.size(); }

private:
    enum class StartResult { Started, Failed, Skipped };
    // Where and how loud a sound is, to judge its gain at the listener.
    struct Placement {
        bool positional = false;
        float position[3] = {0.0f, 0.0f, 0.0f};
        float gain = 1.0f;
    };
    struct Voice {
        std::unique_ptr<AudioVoice> voice;
        uint64_t order = 0; // start order: lower is older
        Placement placement;
        bool oneShot = false;
    };

    // Starts the component's sound. Skipped: the asset is missing or the voice cap keeps a
    // louder sound; Failed: the file or the output refused it.
    StartResult Start(Entity entity, AudioComponent& component);
    // The decoded asset, or null when it is missing or does not decode.
    const WaveSound* Lookup(const std::string& asset);
    // Frees one voice for a sound heard at `audible`; false when every one-shot voice is
    // louder (or there is none), and the new sound does not play.
    bool MakeRoom(float audible, ComponentArray<AudioComponent>& components);
    static Placement PlacementOf(const AudioComponent& component);
    // The gain a sound placed so has at the listener where it stands now.
    float Audible(const Placement& placement) const;
    // Writes "Failed to play sound" the first time for this key only.
    void ReportOnce(const std::string& key);
    // Releases voices whose component was removed or replaced without finishing.
    void ReleaseOrphanVoices(ComponentArray<AudioComponent>& components);

    ComponentRegistry& registry;
    std::unique_ptr<AlOutput> output;
    SoundSource soundSource;
    std::map<std::string, std::optional<WaveSound>> bank; // decoded assets, by name
    std::set<std::string> reported;
    float listener[3] = {0.0f, 0.0f, 0.0f};
    uint64_t nextOrder = 0;
    // The one gain stage every sound passes through between its source and the master
    // volume; applied to each voice when it is created.
    float submixGain = 1.0f;
    // Voices this system started, by entity. Declared after the output so they are
    // released before it.
    std::map<Entity, Voice> voices;
};

// Attaches a sound request for the WAV file at path to the entity in `components`; the audio
// system reading them starts it at its next Update. False when the entity already has an
// AudioComponent.
bool AttachSound(ComponentRegistry& components, Entity entity, std::string path);

} // namespace Dravo
