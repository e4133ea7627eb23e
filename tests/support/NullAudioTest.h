// A test with the audio system started on OpenAL Soft's null output (no sound card needed),
// over a component registry of its own that the test's sound effects write to.
#pragma once
#include "audio/AudioComponent.h"
#include "audio/AudioSystem.h"
#include "audio/ComponentRegistry.h"
#include "audio/SoundEffects.h"

#include "support/WaveFixtures.h"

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
        ASSERT_TRUE(audio.Init());
    }

    ComponentArray<AudioComponent>& Components() { return components.GetComponentArray<AudioComponent>(); }

    // Runs one Update and returns what it wrote to standard error.
    std::string UpdateErr()
    {
        testing::internal::CaptureStderr();
        audio.Update();
        return testing::internal::GetCapturedStderr();
    }

    WaveFixtures::ScratchDir dir;
    ComponentRegistry components;
    AudioSystem audio{components};
    SoundEffects sounds{components};
};

} // namespace Dravo::Testing
