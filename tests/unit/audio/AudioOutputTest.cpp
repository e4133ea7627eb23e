// The audio system on OpenAL Soft's wave-file writer: what it plays reaches the output.
#include "audio/AudioSystem.h"
#include "audio/WaveFile.h"

#include "unit/audio/WaveFixtures.h"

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
        AudioSystem audio;
        if (!audio.Init())
            return std::nullopt;
        audio.SetMasterVolume(volume);
        AttachSound(1, tone);
        audio.Update();
        if (!ComponentRegistry::GetComponentArray<AudioComponent>().Get(1).started)
            return std::nullopt;
        // Waits for the mixer to play the buffer through; the bound only guards a hang.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (audio.IsPlaying(1) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ComponentRegistry::GetComponentArray<AudioComponent>().Get(1).finished = true;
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

} // namespace
