// Fire-and-forget sound effects on OpenAL Soft's null output: assets from the sound source,
// the voice cap, sounds that played out, and the quiet failures.
#include "audio/AudioSystem.h"
#include "audio/SoundEffects.h"
#include "audio/al/AlOutput.h"

#include "support/NullAudioTest.h"
#include "support/WaveFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

using namespace Dravo;
using namespace WaveFixtures;

namespace {

// A mono 16-bit file at a low rate, long enough to be still playing at every check.
Bytes LongWave(double seconds = 20.0)
{
    return Riff("WAVE", {Chunk("fmt ", Format(1, 1, 8000, 16)), Chunk("data", Tone16(8000, seconds))});
}

class SoundEffectsTest : public Testing::NullAudioTest {
protected:
    void SetUp() override
    {
        NullAudioTest::SetUp();
        if (HasFatalFailure())
            return;
        audio.SetSoundSource([this](const std::string& asset) -> std::optional<std::vector<uint8_t>> {
            ++reads[asset];
            const auto found = files.find(asset);
            if (found == files.end())
                return std::nullopt;
            return found->second;
        });
        files["long"] = LongWave();
        files["short"] = PlainWave(0.05);
        files["other short"] = PlainWave(0.05);
    }

    std::map<std::string, Bytes> files;
    std::map<std::string, int> reads;
};

TEST_F(SoundEffectsTest, AssetSoundPlaysOutAndIsRemoved)
{
    const Entity sound = sounds.PlaySound("short");
    const Entity placed = sounds.PlaySoundAt("other short", 100.0f, 0.0f, -50.0f);
    ASSERT_NE(sound, 0u);
    ASSERT_NE(placed, sound);
    EXPECT_EQ(UpdateErr(), "");
    EXPECT_TRUE(Components().Get(sound).started);
    EXPECT_TRUE(Components().Get(placed).started);
    EXPECT_EQ(audio.VoiceCount(), 2u);
    EXPECT_EQ(reads["short"], 1);

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((audio.IsPlaying(sound) || audio.IsPlaying(placed)) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    audio.Update();
    EXPECT_FALSE(Components().Has(sound));
    EXPECT_FALSE(Components().Has(placed));
    EXPECT_EQ(audio.VoiceCount(), 0u);

    // Played again, the asset is not read again.
    const Entity again = sounds.PlaySound("short");
    audio.Update();
    EXPECT_TRUE(Components().Get(again).started);
    EXPECT_EQ(reads["short"], 1);
}

// Copies of one sound in one frame would add up in phase: only the loudest plays. Other
// sounds, and the same sound in a later frame, are not held back.
TEST_F(SoundEffectsTest, CopiesOfASoundInOneFramePlayOnceAtTheLoudestPlace)
{
    sounds.SetListenerPosition(0.0f, 0.0f, 0.0f);
    const Entity far = sounds.PlaySoundAt("long", 3000.0f, 0.0f, 0.0f);
    const Entity near = sounds.PlaySoundAt("long", 0.0f, 0.0f, 900.0f);
    const Entity farther = sounds.PlaySoundAt("long", 0.0f, 0.0f, 5000.0f);
    const Entity other = sounds.PlaySoundAt("short", 3000.0f, 0.0f, 0.0f);
    audio.Update();
    EXPECT_TRUE(audio.IsPlaying(near));
    EXPECT_TRUE(Components().Has(other));
    EXPECT_FALSE(Components().Has(far));
    EXPECT_FALSE(Components().Has(farther));
    const Entity later = sounds.PlaySoundAt("long", 3000.0f, 0.0f, 0.0f);
    audio.Update();
    EXPECT_TRUE(audio.IsPlaying(later));
}

// A missing asset (no Sounds.pak) is dropped without a word, every time; one that does not
// decode is reported once, however often it is asked for.
TEST_F(SoundEffectsTest, MissingAssetsAreSilentAndBrokenOnesReportedOnce)
{
    files["broken"] = Bytes{'R', 'I', 'F', 'F', 1, 2, 3};
    std::string err;
    for (int frame = 0; frame < 3; ++frame) {
        sounds.PlaySound("missing");
        sounds.PlaySoundAt("missing", 0.0f, 0.0f, 0.0f);
        sounds.PlaySound("broken");
        err += UpdateErr();
        EXPECT_EQ(Components().Size(), 0u);
    }
    EXPECT_EQ(err, "Failed to play sound\n");
    EXPECT_EQ(audio.VoiceCount(), 0u);
    EXPECT_EQ(reads["missing"], 1);
}

// A full set of voices: a new sound takes the place of the quietest, the oldest among those
// about as quiet; a sound quieter than all of them does not play; voices that their owner
// finishes never give way.
TEST_F(SoundEffectsTest, VoiceCapLetsTheOldestQuietSoundsGiveWay)
{
    sounds.SetListenerPosition(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(AttachSound(components, 7, dir.Write("owned.wav", LongWave())));
    std::vector<Entity> near, far;
    for (size_t i = 1; i < AudioSystem::kMaxVoices; ++i) {
        // Far ones (3 of them) sit among near ones, so age alone does not pick them.
        if (i % 10 == 3)
            far.push_back(sounds.PlaySoundAt("long", 5000.0f, 0.0f, 0.0f));
        else
            near.push_back(sounds.PlaySoundAt("long", 100.0f, 0.0f, 0.0f));
        EXPECT_EQ(UpdateErr(), ""); // one a frame: copies in one frame would play once
    }
    ASSERT_EQ(audio.VoiceCount(), AudioSystem::kMaxVoices);
    ASSERT_EQ(far.size(), 3u);

    // Quieter than every voice: dropped, nothing else changes.
    const Entity farther = sounds.PlaySoundAt("long", 9000.0f, 0.0f, 0.0f);
    EXPECT_EQ(UpdateErr(), "");
    EXPECT_FALSE(Components().Has(farther));
    EXPECT_EQ(audio.VoiceCount(), AudioSystem::kMaxVoices);

    // Louder ones, centred or near: the far sounds go first, oldest first, then the oldest
    // near ones.
    std::vector<Entity> louder;
    for (size_t k = 0; k < far.size(); ++k) {
        louder.push_back(k % 2 ? sounds.PlaySoundAt("long", 0.0f, 0.0f, 0.0f) : sounds.PlaySound("long"));
        audio.Update();
        for (size_t j = 0; j < far.size(); ++j)
            EXPECT_EQ(Components().Has(far[j]), j > k) << "far sound " << j << " after " << k + 1 << " louder";
        EXPECT_TRUE(audio.IsPlaying(near[0]));
    }
    louder.push_back(sounds.PlaySound("long"));
    audio.Update();
    EXPECT_FALSE(Components().Has(near[0]));
    EXPECT_TRUE(audio.IsPlaying(near[1]));
    for (Entity e : louder)
        EXPECT_TRUE(audio.IsPlaying(e));
    EXPECT_TRUE(audio.IsPlaying(7));
    EXPECT_EQ(audio.VoiceCount(), AudioSystem::kMaxVoices);

    // A fight far larger than the cap never fails a sound.
    for (int i = 0; i < 200; ++i) {
        sounds.PlaySoundAt("long", static_cast<float>(i), 0.0f, 0.0f);
        sounds.PlaySoundAt("short", 0.0f, 0.0f, static_cast<float>(i));
        EXPECT_EQ(UpdateErr(), "");
    }
    EXPECT_EQ(audio.VoiceCount(), AudioSystem::kMaxVoices);
    EXPECT_TRUE(audio.IsPlaying(7));
}

// The listener moves with SetListenerPosition: a sound that was far is near once the
// listener stands next to it, and then outranks sounds near the old place.
TEST_F(SoundEffectsTest, LoudnessIsJudgedFromTheListener)
{
    sounds.SetListenerPosition(0.0f, 0.0f, 0.0f);
    std::vector<Entity> near;
    for (size_t i = 0; i < AudioSystem::kMaxVoices; ++i) {
        near.push_back(sounds.PlaySoundAt("long", 100.0f, 0.0f, 0.0f));
        audio.Update();
    }
    sounds.SetListenerPosition(8000.0f, 0.0f, 0.0f);
    const Entity there = sounds.PlaySoundAt("long", 8000.0f, 0.0f, 0.0f);
    audio.Update();
    EXPECT_TRUE(audio.IsPlaying(there));
    EXPECT_FALSE(Components().Has(near[0]));
}

TEST(SoundEffectsWithoutDevice, RequestsAreDroppedNotKept)
{
    ASSERT_TRUE(Testing::kNullAudioOutput);
    ComponentRegistry components;
    AudioSystem silent(components); // never initialised: the same state as after a failed Init
    SoundEffects sounds(components);
    sounds.PlaySound("anything");
    sounds.PlaySoundAt("anything", 1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(AttachSound(components, 9, "owned.wav"));
    testing::internal::CaptureStderr();
    silent.Update();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The owner's own request stays, as before; the fire-and-forget ones are gone.
    EXPECT_EQ(components.EntitiesWith<AudioComponent>(), std::vector<Entity>{9});
    components.GetComponentArray<AudioComponent>().Remove(9);
}

// Each sound-effects object takes entities from the start of the range on its own, and writes
// only to its own registry: two of them (two clients in one process) never share requests.
TEST(SoundEffectsObjects, EachCountsItsOwnEntitiesInItsOwnRegistry)
{
    ComponentRegistry first, second;
    SoundEffects a(first), b(second);
    EXPECT_EQ(a.PlaySound("x"), kFirstSoundEntity);
    EXPECT_EQ(a.PlaySound("y"), kFirstSoundEntity + 1);
    EXPECT_EQ(b.PlaySoundAt("z", 1.0f, 2.0f, 3.0f), kFirstSoundEntity);
    EXPECT_EQ(first.EntitiesWith<AudioComponent>(), (std::vector<Entity>{kFirstSoundEntity, kFirstSoundEntity + 1}));
    EXPECT_EQ(second.EntitiesWith<AudioComponent>(), std::vector<Entity>{kFirstSoundEntity});
    EXPECT_EQ(second.GetComponentArray<AudioComponent>().Get(kFirstSoundEntity).asset, "z");
    b.SetListenerPosition(4.0f, 0.0f, 5.0f);
    EXPECT_FALSE(first.GetComponentArray<AudioListener>().Has(kListenerEntity));
    EXPECT_EQ(second.GetComponentArray<AudioListener>().Get(kListenerEntity).position[2], 5.0f);
}

TEST(DistanceGain, FullNearFallingWithDistanceClampedFar)
{
    EXPECT_FLOAT_EQ(DistanceGain(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(DistanceGain(kReferenceDistance), 1.0f);
    EXPECT_LT(DistanceGain(3000.0f), 0.2f); // off screen: quiet
    EXPECT_GT(DistanceGain(1300.0f), 0.3f); // the edge of the screen: still clear
    EXPECT_FLOAT_EQ(DistanceGain(kMaxDistance * 2), DistanceGain(kMaxDistance));
}

} // namespace
