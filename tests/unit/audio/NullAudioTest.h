// A test with the audio system started on OpenAL Soft's null output (no sound card needed) and
// every audio component and the listener removed before and after it.
#pragma once
#include "audio/AudioComponent.h"
#include "audio/AudioSystem.h"
#include "audio/ComponentRegistry.h"

#include "unit/audio/WaveFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace Dravo::Testing {

// Every output of the test program goes nowhere.
inline const bool kNullAudioOutput = [] { return setenv("ALSOFT_DRIVERS", "null", 1) == 0; }();

class NullAudioTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kNullAudioOutput);
        Clear();
        ASSERT_TRUE(audio.Init());
    }
    void TearDown() override { Clear(); }

    static void Clear()
    {
        for (Entity e : ComponentRegistry::EntitiesWith<AudioComponent>())
            Components().Remove(e);
        ComponentRegistry::GetComponentArray<AudioListener>().Remove(kListenerEntity);
    }
    static ComponentArray<AudioComponent>& Components()
    {
        return ComponentRegistry::GetComponentArray<AudioComponent>();
    }

    // Runs one Update and returns what it wrote to standard error.
    std::string UpdateErr()
    {
        testing::internal::CaptureStderr();
        audio.Update();
        return testing::internal::GetCapturedStderr();
    }

    WaveFixtures::ScratchDir dir;
    AudioSystem audio;
};

} // namespace Dravo::Testing
