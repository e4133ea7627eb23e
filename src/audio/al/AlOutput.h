// The OpenAL layer: the output device and context, and one source with one buffer per sound.
// The only code that calls al*/alc*; no OpenAL type leaves this layer.
#pragma once
#include "audio/WaveFile.h"

#include <memory>

namespace Dravo {

class AlOutput;

// Distance attenuation of positional voices: full gain up to the reference distance, then
// inverse with the distance, clamped at the maximum (world units).
inline constexpr float kReferenceDistance = 600.0f;
inline constexpr float kRolloffFactor = 1.5f;
inline constexpr float kMaxDistance = 12000.0f;

// The gain OpenAL's clamped inverse-distance model gives a voice at this distance.
float DistanceGain(float distance);

// One sound: a source with its sample buffer queued once. Releasing the voice stops the
// source and deletes the source, then the buffer, so the samples outlive every use.
class AudioVoice {
public:
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Starts playback from the queued buffer; false when the source refused.
    bool Start();
    void Stop();
    // True while the source is playing its buffer.
    bool IsPlaying() const;

private:
    friend class AlOutput;
    AudioVoice(const AlOutput& output, unsigned source, unsigned buffer);

    const AlOutput& output;
    unsigned source;
    unsigned buffer;
};

// The default output device with one context. Every operation makes this context current
// first, so several outputs in one process (tests) do not mix their objects.
class AlOutput {
public:
    // Opens the default device and creates its context; null when either fails.
    static std::unique_ptr<AlOutput> Open();
    ~AlOutput();
    AlOutput(const AlOutput&) = delete;
    AlOutput& operator=(const AlOutput&) = delete;

    // The gain of everything this output plays (the listener gain), 0..1.
    void SetMasterGain(float gain);
    float MasterGain() const;

    // Where positional voices are heard from (world units; the listener faces -z with y up).
    void SetListenerPosition(const float position[3]);

    // A stopped voice with the samples copied into its buffer and queued once, playing at
    // the given gain, centred on the listener, or, with a position, placed there in the world
    // and attenuated with its distance from the listener (see DistanceGain). Null when the
    // format is not one OpenAL plays (8/16-bit PCM or, where offered, 32-bit float; mono or
    // stereo) or a call fails.
    std::unique_ptr<AudioVoice> CreateVoice(const WaveSound& sound, float gain, const float* position = nullptr);

private:
    friend class AudioVoice;
    AlOutput(void* device, void* context);
    void MakeCurrent() const;

    void* device;  // ALCdevice
    void* context; // ALCcontext
};

} // namespace Dravo
