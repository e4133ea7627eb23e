// The effects the match starts: each file read and parsed once, every start a fresh copy with
// its own buffers, the sound from the effect kind's row, and files that fail failing each time.
#include "game/ClientContent.h"
#include "match/EffectCache.h"
#include "support/GameArchives.h"
#include "support/MatchAssets.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace Dravo {
namespace {

class EffectCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Testing::MountMatchAssets(assets); // the move marker and Effects/test\burst.pts
        Testing::MountGameArchives(assets, {"Persons/ChessPerson.pak"});
    }

    AssetManager assets;
    Testing::RecordingGraphics graphics;
    std::map<std::string, int> reads; // by file
    EffectCache cache{[this](const std::string& file) {
        ++reads[file];
        return LoadParticleSystem(file, assets);
    }};
};

TEST_F(EffectCacheTest, EachFileIsReadOnceAndEveryStartIsAFreshCopy)
{
    const std::string blast = Effect(EffectKind::Blast).particleFile;
    const auto first = cache.Start(EffectKind::Blast, &graphics);
    const auto second = cache.Start(blast, &graphics); // the kind's file: the kind's entry
    const auto other = cache.Start("Effects/test\\burst.pts", &graphics);
    const auto again = cache.Start("Effects/test\\burst.pts", &graphics);
    EXPECT_EQ(reads, (std::map<std::string, int>{{blast, 1}, {"Effects/test\\burst.pts", 1}}));

    ASSERT_NE(first.system, nullptr);
    ASSERT_NE(second.system, nullptr);
    EXPECT_NE(first.system.get(), second.system.get());
    ASSERT_EQ(first.system->emitters.size(), second.system->emitters.size());
    ASSERT_FALSE(first.system->emitters.empty());
    for (size_t e = 0; e < first.system->emitters.size(); ++e) {
        EXPECT_TRUE(first.system->emitters[e]->buffersReady);
        EXPECT_NE(first.system->emitters[e]->quadBuffer, second.system->emitters[e]->quadBuffer);
        EXPECT_EQ(first.system->emitters[e]->maxParticles, second.system->emitters[e]->maxParticles);
    }
    // Two buffers per emitter for each of the four starts.
    const size_t emitters = 2 * first.system->emitters.size() + 2 * other.system->emitters.size();
    EXPECT_EQ(graphics.created.size(), 2 * emitters);

    // The kind's sound from its row, through the kind or its file; a file of no kind has none.
    EXPECT_STREQ(first.sound, Sounds::kBlast);
    EXPECT_STREQ(second.sound, Sounds::kBlast);
    EXPECT_EQ(other.sound, nullptr);
    EXPECT_EQ(again.sound, nullptr);
    EXPECT_EQ(cache.Start(EffectKind::MoveMarker, &graphics).sound, nullptr);
}

// A file that cannot be read or parsed fails at every start, as it did when every start read
// it: nothing is kept of it, and the next start reads it again.
TEST_F(EffectCacheTest, FilesThatFailAreReadAndFailAgainAtEachStart)
{
    for (int start = 0; start < 2; ++start) {
        try {
            cache.Start("Effects/none\\none.pts", &graphics);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Failed to load asset <Effects/none\\none.pts>");
        }
    }
    EXPECT_EQ(reads["Effects/none\\none.pts"], 2);

    // A kind whose file the archives lack fails the same way.
    AssetManager empty;
    EffectCache bare(empty);
    for (int start = 0; start < 2; ++start)
        EXPECT_THROW(bare.Start(EffectKind::Death, &graphics), std::runtime_error);
    EXPECT_TRUE(graphics.created.empty());
}

} // namespace
} // namespace Dravo
