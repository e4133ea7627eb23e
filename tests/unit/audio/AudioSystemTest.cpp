// The audio system on OpenAL Soft's null output: starting, failing, finishing and volume.
#include "audio/AudioSystem.h"

#include "support/NullAudioTest.h"
#include "support/WaveFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Dravo;
using namespace WaveFixtures;

namespace {

// Drives the audio system one frame at a time on an output that makes no sound. A test attaches a
// sound file to an entity, runs an Update with standard error captured, then reads the component's
// flags and voice to see what that frame did. Attaching only queues a request; starting, reporting
// and removing are looked for after an Update. This constant is the text of a single report, and
// captured output is compared with it whole, so two failures in one frame would not match it.
constexpr const char* kFailure = "Failed to play sound\n";

using AudioSystemTest = Testing::NullAudioTest;

// An empty registry must give no report, and Update must not add components of its own.
TEST_F(AudioSystemTest, UpdateWithoutComponentsDoesNothing)
{
    EXPECT_EQ(UpdateErr(), "");
    EXPECT_EQ(Components().Size(), 0u);
}

// Walks two owned sounds through their life: attached, started by Update, marked finished by the
// owner, removed by the next Update. Both last two seconds, so they should still be playing when
// they are checked.
TEST_F(AudioSystemTest, SoundGoesFromStartedToFinishedToRemoved)
{
    const std::string plain = dir.Write("plain.wav", PlainWave(2.0));
    // A LIST chunk sits between format and samples, so this file starts only if the reader skips
    // chunks it does not need.
    const std::string withList = dir.Write(
        "list.wav", Riff("WAVE", {Chunk("fmt ", Format(1, 1, 22050, 16)), Chunk("LIST", Bytes(26, 'i')),
                                  Chunk("data", Tone16(22050, 2.0))}));
    ASSERT_TRUE(AttachSound(components, 1, plain));
    ASSERT_TRUE(AttachSound(components, 2, withList));
    // An entity holds one audio component, so a second attach is refused and the first request
    // stays in place.
    EXPECT_FALSE(AttachSound(components, 2, plain));
    EXPECT_FALSE(Components().Get(1).started);

    EXPECT_EQ(UpdateErr(), "");
    for (Entity e : {1u, 2u}) {
        const AudioComponent& c = Components().Get(e);
        EXPECT_TRUE(c.started);
        EXPECT_NE(c.voice, nullptr);
        EXPECT_FALSE(c.finished);
        EXPECT_TRUE(audio.IsPlaying(e));
    }
    // Kept to show that a later Update does not swap the voice of a sound that is already running.
    AudioVoice* firstVoice = Components().Get(1).voice;

    // Started and not finished: left alone, same voice.
    EXPECT_EQ(UpdateErr(), "");
    EXPECT_EQ(Components().Get(1).voice, firstVoice);

    // The owner ends a sound by setting this flag. The next Update removes the component and ends
    // its playback, while entity 2 plays on.
    Components().Get(1).finished = true;
    EXPECT_EQ(UpdateErr(), "");
    EXPECT_FALSE(Components().Has(1));
    EXPECT_FALSE(audio.IsPlaying(1));
    EXPECT_TRUE(audio.IsPlaying(2));
}

// A finished flag set before the sound has started does not cancel it: the first Update starts the
// sound and clears the flag. The owner has to set it again afterwards to have the component
// removed.
TEST_F(AudioSystemTest, FinishedBeforeStartIsStartedFirst)
{
    AudioComponent early;
    early.path = dir.Write("early.wav", PlainWave());
    early.finished = true;
    Components().Add(5, early);

    audio.Update();
    ASSERT_TRUE(Components().Has(5));
    EXPECT_TRUE(Components().Get(5).started);
    EXPECT_FALSE(Components().Get(5).finished);

    Components().Get(5).finished = true;
    audio.Update();
    EXPECT_FALSE(Components().Has(5));
}

// A refused file leaves its component attached but not started, so each Update tries again and
// reports again until the owner removes it.
TEST_F(AudioSystemTest, RefusedFilesReportEveryFrameAndDoNotStart)
{
    const Bytes fmt = Chunk("fmt ", Format(1, 1, 22050, 16));
    // Each row breaks one thing and keeps the rest plausible. The 24-bit row has 300 bytes,
    // exactly 100 three-byte frames, so the sample width is what gets it refused. The last row has
    // 7 bytes where a stereo 16-bit frame takes 4, which leaves a partial frame.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing file", (dir.path / "missing.wav").string()},
        {"form type not WAVE", dir.Write("avi.wav", Riff("AVI ", {fmt, Chunk("data", Tone16(22050, 0.1))}))},
        {"data longer than the file", dir.Write("cut.wav", Riff("WAVE", {fmt, Chunk("data", Bytes(64, 1), 1 << 20)}))},
        {"no data", dir.Write("nodata.wav", Riff("WAVE", {fmt}))},
        {"24-bit PCM", dir.Write("24.wav", Riff("WAVE", {Chunk("fmt ", Format(1, 1, 22050, 24)),
                                                         Chunk("data", Bytes(300, 0))}))},
        {"four channels", dir.Write("quad.wav", Riff("WAVE", {Chunk("fmt ", Format(1, 4, 22050, 16)),
                                                              Chunk("data", Bytes(800, 0))}))},
        {"sample rate 0", dir.Write("rate0.wav", Riff("WAVE", {Chunk("fmt ", Format(1, 1, 0, 16)),
                                                                Chunk("data", Bytes(800, 0))}))},
        {"data not whole frames", dir.Write("odd.wav", Riff("WAVE", {Chunk("fmt ", Format(1, 2, 22050, 16)),
                                                                    Chunk("data", Bytes(7, 0))}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(AttachSound(components, 9, c.path));
        // Three frames tell a report on every frame apart from one that is given once and then
        // suppressed.
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(UpdateErr(), kFailure);
            EXPECT_FALSE(Components().Get(9).started);
            EXPECT_EQ(Components().Get(9).voice, nullptr);
        }
        // Entity 9 serves every row, and the next attach would be refused if this component
        // stayed. The silent Update after it shows that the retries end with the component.
        Components().Remove(9);
        EXPECT_EQ(UpdateErr(), "");
    }
}

// The failing sound has an entity number between two good ones, so an Update that gave up at the
// first failure would probably leave one of them unstarted. The single report also shows that
// neither good sound failed.
TEST_F(AudioSystemTest, OneRefusedSoundDoesNotStopTheOthers)
{
    ASSERT_TRUE(AttachSound(components, 1, dir.Write("a.wav", PlainWave())));
    ASSERT_TRUE(AttachSound(components, 2, (dir.path / "missing.wav").string()));
    ASSERT_TRUE(AttachSound(components, 3, dir.Write("b.wav", PlainWave())));

    EXPECT_EQ(UpdateErr(), kFailure);
    EXPECT_TRUE(Components().Get(1).started);
    EXPECT_FALSE(Components().Get(2).started);
    EXPECT_TRUE(Components().Get(3).started);

    // Once the file appears, the retry next frame plays it.
    dir.Write("missing.wav", PlainWave());
    EXPECT_EQ(UpdateErr(), "");
    EXPECT_TRUE(Components().Get(2).started);
}

// Covers sample layouts other than 16-bit mono. Unsigned 8-bit samples rest at 0x80 and float
// samples at 0, so both files hold pure silence. They last under a tenth of a second, so the test
// checks the started flag and not whether they are still playing.
TEST_F(AudioSystemTest, PlaysEightBitStereoAndFloat)
{
    ASSERT_TRUE(AttachSound(components, 1, dir.Write("u8.wav", Riff("WAVE", {Chunk("fmt ", Format(1, 2, 11025, 8)),
                                                                 Chunk("data", Bytes(2000, 0x80))}))));
    ASSERT_TRUE(AttachSound(components, 2, dir.Write("f32.wav", Riff("WAVE", {Chunk("fmt ", Format(3, 1, 44100, 32)),
                                                                  Chunk("data", Bytes(4000, 0))}))));
    EXPECT_EQ(UpdateErr(), "");
    EXPECT_TRUE(Components().Get(1).started);
    EXPECT_TRUE(Components().Get(2).started);
}

TEST_F(AudioSystemTest, RemovingAStartedComponentReleasesItsVoice)
{
    // More sounds than the output has sources (256): each removed one must give its
    // source back, or the later ones fail to start.
    const std::string path = dir.Write("long.wav", PlainWave(2.0));
    // Runs 300 entities one after another, 44 more than there are sources. Playback is checked
    // right after EntityDestroyed with no Update in between, so removing the component must itself
    // end the sound.
    for (Entity e = 100; e < 400; ++e) {
        ASSERT_TRUE(AttachSound(components, e, path));
        ASSERT_EQ(UpdateErr(), "") << "entity " << e;
        ASSERT_TRUE(audio.IsPlaying(e));
        components.EntityDestroyed(e);
        EXPECT_FALSE(audio.IsPlaying(e));
    }
}

// Volumes are held to the range 0 to 1: 1.5 becomes 1 and -0.2 becomes 0. NaN must become 0 and
// needs its own row, because comparisons with it are false and a plain minimum and maximum check
// can let it through.
TEST_F(AudioSystemTest, MasterVolumeIsClamped)
{
    EXPECT_FLOAT_EQ(audio.GetMasterVolume(), 1.0f);
    const struct {
        float in, applied;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.35f, 0.35f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {NAN, 0.0f}};
    for (const auto& c : cases) {
        audio.SetMasterVolume(c.in);
        EXPECT_FLOAT_EQ(audio.GetMasterVolume(), c.applied) << "volume " << c.in;
    }
}

// Without a device, Update leaves the request attached, unstarted and unreported. The file is a
// playable one, so only the absent Init keeps it from starting. The volume reads 0 even after
// being set to 0.5.
TEST(AudioSystemWithoutDevice, UpdateAndVolumeDoNothing)
{
    ASSERT_TRUE(Testing::kNullAudioOutput);
    ScratchDir dir;
    ComponentRegistry components;
    AudioSystem silent(components); // never initialised: the same state as after a failed Init
    ASSERT_TRUE(AttachSound(components, 8, dir.Write("a.wav", PlainWave())));
    testing::internal::CaptureStderr();
    silent.Update();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(components.GetComponentArray<AudioComponent>().Get(8).started);
    silent.SetMasterVolume(0.5f);
    EXPECT_EQ(silent.GetMasterVolume(), 0.0f);
    components.GetComponentArray<AudioComponent>().Remove(8);
}

} // namespace
