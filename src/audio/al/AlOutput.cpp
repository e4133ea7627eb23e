// OpenAL Soft output: device, context, listener gain, sources and buffers.
#include "audio/al/AlOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace Dravo {
namespace {

ALCdevice* Device(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Context(void* p) { return static_cast<ALCcontext*>(p); }

// The OpenAL buffer format of a WAV format record, or AL_NONE when there is none.
ALenum BufferFormat(const WaveFormat& format)
{
    if (format.channels != 1 && format.channels != 2)
        return AL_NONE;
    const bool mono = format.channels == 1;
    if (format.formatTag == 1 && format.bitsPerSample == 8)
        return mono ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    if (format.formatTag == 1 && format.bitsPerSample == 16)
        return mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    if (format.formatTag == 3 && format.bitsPerSample == 32 && alIsExtensionPresent("AL_EXT_FLOAT32"))
        return alGetEnumValue(mono ? "AL_FORMAT_MONO_FLOAT32" : "AL_FORMAT_STEREO_FLOAT32");
    return AL_NONE;
}

// ALSA's library reports every failed probe of a missing sound card on standard error, and
// OpenAL Soft (which loads it on demand) adds its own error lines. Without a device the client
// says so itself, in one line: both are silenced here, before the first device is opened.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceSoundLibraries()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    setenv("ALSOFT_LOGLEVEL", "0", 0); // a level the user set is kept
    // The library stays loaded: its error handler must stay valid as long as it is.
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
        using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(ErrorHandler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&QuietAlsaError);
    }
}

} // namespace

float DistanceGain(float distance)
{
    const float d = std::clamp(distance, kReferenceDistance, kMaxDistance);
    return kReferenceDistance / (kReferenceDistance + kRolloffFactor * (d - kReferenceDistance));
}

// ---- AlOutput ---------------------------------------------------------------------------

std::unique_ptr<AlOutput> AlOutput::Open()
{
    SilenceSoundLibraries();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device)
        return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    std::unique_ptr<AlOutput> output(new AlOutput(device, context));
    output->MakeCurrent();
    if (alcGetCurrentContext() != context)
        return nullptr;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return output;
}

AlOutput::AlOutput(void* device, void* context) : device(device), context(context) {}

AlOutput::~AlOutput()
{
    if (alcGetCurrentContext() == Context(context))
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context(context));
    alcCloseDevice(Device(device));
}

void AlOutput::MakeCurrent() const
{
    if (alcGetCurrentContext() != Context(context))
        alcMakeContextCurrent(Context(context));
}

void AlOutput::SetMasterGain(float gain)
{
    MakeCurrent();
    alListenerf(AL_GAIN, gain);
}

float AlOutput::MasterGain() const
{
    MakeCurrent();
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void AlOutput::SetListenerPosition(const float position[3])
{
    MakeCurrent();
    alListener3f(AL_POSITION, position[0], position[1], position[2]);
}

std::unique_ptr<AudioVoice> AlOutput::CreateVoice(const WaveSound& sound, float gain, const float* position)
{
    MakeCurrent();
    const ALenum format = BufferFormat(sound.format);
    if (format == AL_NONE || format == 0 || sound.samples.size() > 0x7fffffff)
        return nullptr;

    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR)
        return nullptr;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        return nullptr;
    }
    // From here on the voice owns both names and releases them on every path.
    std::unique_ptr<AudioVoice> voice(new AudioVoice(*this, source, buffer));

    alBufferData(buffer, format, sound.samples.data(), static_cast<ALsizei>(sound.samples.size()),
                 static_cast<ALsizei>(sound.format.samplesPerSec));
    if (alGetError() != AL_NO_ERROR)
        return nullptr;
    if (position) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(source, AL_POSITION, position[0], position[1], position[2]);
        alSourcef(source, AL_REFERENCE_DISTANCE, kReferenceDistance);
        alSourcef(source, AL_ROLLOFF_FACTOR, kRolloffFactor);
        alSourcef(source, AL_MAX_DISTANCE, kMaxDistance);
    } else {
        // Head-relative at the listener: the sound plays centred, unattenuated.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    alSourcef(source, AL_GAIN, gain);
    alSourceQueueBuffers(source, 1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return nullptr;
    return voice;
}

// ---- AudioVoice -------------------------------------------------------------------------

AudioVoice::AudioVoice(const AlOutput& output, unsigned source, unsigned buffer)
    : output(output), source(source), buffer(buffer)
{
}

AudioVoice::~AudioVoice()
{
    output.MakeCurrent();
    alSourceStop(source);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
}

bool AudioVoice::Start()
{
    output.MakeCurrent();
    alGetError();
    alSourcePlay(source);
    return alGetError() == AL_NO_ERROR;
}

void AudioVoice::Stop()
{
    output.MakeCurrent();
    alSourceStop(source);
}

bool AudioVoice::IsPlaying() const
{
    output.MakeCurrent();
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

} // namespace Dravo
