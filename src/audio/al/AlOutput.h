// The OpenAL layer: the output device and context, and one source with one buffer per sound.
// The only code that calls al*/alc*; no OpenAL type leaves this layer.
#pragma once
#include "audio/WaveFile.h"

#include <memory>

namespace Dravo {

class AlOutput;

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

    // A stopped voice with the samples copied into its buffer and queued once, playing at
    // the given gain, centred on the listener. Null when the format is not one OpenAL
    // plays (8/16-bit PCM or, where offered, 32-bit float; mono or stereo) or a call fails.
    std::unique_ptr<AudioVoice> CreateVoice(const WaveSound& sound, float gain);

private:
    friend class AudioVoice;
    AlOutput(void* device, void* context);
    void MakeCurrent() const;

    void* device;  // ALCdevice
    void* context; // ALCcontext
};

} // namespace Dravo
