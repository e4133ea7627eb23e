// The audio system on OpenAL Soft's wave-file writer: what it plays reaches the output.
#include "audio/AudioSystem.h"
#include "audio/SoundEffects.h"
#include "audio/WaveFile.h"
#include "audio/al/AlOutput.h"

#include "support/WaveFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

using namespace Dravo;
using namespace WaveFixtures;

namespace {

// This program's own output configuration, whatever the caller's environment says: the
// writer backend with 32-bit float samples (no dither, so silence is exactly 0) into a
// file in a folder of this process. OpenAL reads it once, at its first use.
const ScratchDir& OutputDir()
{
    static const ScratchDir dir;
    static const bool configured = [] {
        std::ofstream(dir.path / "alsoft.conf") << "[general]\n"
                                                   "channels = stereo\n"
                                                   "sample-type = float32\n"
                                                   "frequency = 44100\n"
                                                   "[wave]\n"
                                                   "file = "
                                                << (dir.path / "out.wav").string() << "\n";
        setenv("ALSOFT_CONF", (dir.path / "alsoft.conf").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        return true;
    }();
    (void)configured;
    return dir;
}

// Largest absolute sample value of the writer's float output.
float Peak(const WaveSound& out)
{
    float peak = 0.0f;
    for (size_t i = 0; i + 4 <= out.samples.size(); i += 4) {
        float v;
        std::memcpy(&v, out.samples.data() + i, 4);
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

// Plays a 0.3 s tone at the given master volume to its end, closes the output and reads
// back what the writer recorded.
std::optional<WaveSound> Record(float volume)
{
    const ScratchDir& dir = OutputDir();
    const std::string tone = dir.Write("tone.wav", PlainWave(0.3));
    {
        ComponentRegistry components;
        AudioSystem audio(components);
        if (!audio.Init())
            return std::nullopt;
        audio.SetMasterVolume(volume);
        AttachSound(components, 1, tone);
        audio.Update();
        if (!components.GetComponentArray<AudioComponent>().Get(1).started)
            return std::nullopt;
        // Waits for the mixer to play the buffer through; the bound only guards a hang.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (audio.IsPlaying(1) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        components.GetComponentArray<AudioComponent>().Get(1).finished = true;
        audio.Update();
    } // closing the device completes the file
    return ReadWaveFile((dir.path / "out.wav").string());
}

TEST(AudioOutput, PlayedSoundReachesTheOutputAndVolumeZeroSilencesIt)
{
    const struct {
        float volume;
        bool audible;
    } cases[] = {{1.0f, true}, {0.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        const std::optional<WaveSound> out = Record(c.volume);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->format.bitsPerSample, 32);
        // The mixer ran through the tone: most of its length was written (stereo float, 44100 Hz).
        ASSERT_GE(out->samples.size(), static_cast<size_t>(0.25 * 44100) * 2 * 4);
        if (c.audible)
            EXPECT_GT(Peak(*out), 0.1f);
        else
            EXPECT_EQ(Peak(*out), 0.0f);
    }
}

// The amplitude of everything the writer recorded, both channels: the square root of its
// energy, which the silence before and after the sound does not change.
double Level(const WaveSound& out)
{
    double sum = 0.0;
    for (size_t i = 0; i + 4 <= out.samples.size(); i += 4) {
        float v;
        std::memcpy(&v, out.samples.data() + i, 4);
        sum += double(v) * v;
    }
    return std::sqrt(sum);
}

// Plays a 0.3 s tone from Sounds.pak's place (a sound source) as a fire-and-forget effect at
// `position` (or centred when null) at the given master volume, with the listener at the
// origin facing -z; returns what the writer recorded.
std::optional<WaveSound> RecordEffect(const float* position, float volume)
{
    const ScratchDir& dir = OutputDir();
    {
        ComponentRegistry components;
        AudioSystem audio(components);
        SoundEffects sounds(components);
        if (!audio.Init())
            return std::nullopt;
        audio.SetSoundSource([](const std::string&) -> std::optional<std::vector<uint8_t>> { return PlainWave(0.3); });
        audio.SetMasterVolume(volume);
        sounds.SetListenerPosition(0.0f, 0.0f, 0.0f);
        const Entity sound =
            position ? sounds.PlaySoundAt("tone", position[0], position[1], position[2]) : sounds.PlaySound("tone");
        audio.Update();
        if (!audio.IsPlaying(sound))
            return std::nullopt;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (audio.IsPlaying(sound) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        audio.Update();
        if (components.GetComponentArray<AudioComponent>().Has(sound))
            return std::nullopt; // a sound that played out is removed by the system
    }
    return ReadWaveFile((dir.path / "out.wav").string());
}

// Loudness relative to the same tone straight ahead within the reference distance at full
// volume: distance attenuation for positional sounds, the master volume for all of them.
// Sounds in front of the listener are panned alike, so only the gain differs.
TEST(AudioOutput, EffectsAreQuieterFarAwayAndFollowTheMasterVolume)
{
    const float ahead[3] = {0.0f, 0.0f, -300.0f};
    const std::optional<WaveSound> reference = RecordEffect(ahead, 1.0f);
    ASSERT_TRUE(reference);
    const double referenceLevel = Level(*reference);
    ASSERT_GT(referenceLevel, 1.0);

    const float edge[3] = {0.0f, 0.0f, -1300.0f};
    const float offScreen[3] = {0.0f, 0.0f, -4000.0f};
    const struct {
        const char* name;
        const float* position;
        float volume;
        double expected;
    } cases[] = {
        {"at the edge of the screen", edge, 1.0f, DistanceGain(1300.0f)},
        {"off screen", offScreen, 1.0f, DistanceGain(4000.0f)},
        {"near at half volume", ahead, 0.5f, 0.5},
        {"off screen at half volume", offScreen, 0.5f, 0.5 * DistanceGain(4000.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WaveSound> out = RecordEffect(c.position, c.volume);
        ASSERT_TRUE(out);
        const double ratio = Level(*out) / referenceLevel;
        EXPECT_NEAR(ratio, c.expected, 0.2 * c.expected);
    }
}

} // namespace
