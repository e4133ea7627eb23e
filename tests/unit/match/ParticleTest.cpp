// Particle systems: emitter files, the emitter simulation, jitter, buffers and system end.
#include "match/ParticleSystem.h"
#include "support/MatchAssets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <utility>
#include <vector>
#include <stdexcept>

namespace Dravo {
namespace {

using ::testing::HasSubstr;

// Drives emitters with explicit milliseconds and a seeded random stream, so spawns, ages and
// removals come out as exact numbers. This helper turns in-memory key=value lines into an emitter
// through ParseEmitter, and a test lists just the settings it depends on. The spawn accumulator is
// a global reached through ParticleSpawnAccumulator(), which is why the fixture resets it before a
// test body runs. The later tests put emitters into a ParticleSystem, which passes its updates,
// position and rotation on to them and creates their buffers.
std::unique_ptr<ParticleEmitter> Emitter(std::list<std::string> lines)
{
    // The error texts quote this name in angle brackets, and the rejection tests below match on
    // it.
    return ParseEmitter(lines, "test.emitter");
}

// Every test starts with an empty spawn accumulator, as a fresh program would, and a random
// stream of its own, as a fresh match has.
class Particles : public ::testing::Test {
protected:
    // The accumulator outlives a test. A leftover of 0.15 would let the first 0.15 ms update of
    // the sharing test pass 0.2, and the wrong emitter would spawn.
    void SetUp() override { ParticleSpawnAccumulator() = 0.0; }
    ParticleRandom random;
};

// Keys are case-sensitive: "Particle_count=99" is ignored, so the second "particle_count" line
// decides and the count is 5. A line without an equals sign is skipped without an error.
TEST_F(Particles, EmitterFileKeysDefaultsAndLastValueWins)
{
    const auto e = Emitter({"texture_file=spark=1", "particle_velocity_x=2.5", "particle_velocity_range_y=4",
                            "particle_offset_z=-3", "particle_offset_range_x=0.5", "particle_scale_y=2",
                            "particle_count=3", "particle_count=5", "emitter_lifetime=700", "Particle_count=99",
                            "static_angle_y=90", "comment without equals"});
    // The line is split at its first equals sign, so a value may contain more of them.
    EXPECT_EQ(e->textureName, "spark=1");
    EXPECT_EQ(e->velocity[0], 2.5f);
    EXPECT_EQ(e->velocity[1], 0.0f);
    EXPECT_EQ(e->velocityRange[1], 4.0f);
    EXPECT_EQ(e->offset[2], -3.0f);
    EXPECT_EQ(e->offsetRange[0], 0.5f);
    // An axis not given in the file keeps its default, which is 1 for scale but 0 for velocity.
    EXPECT_EQ(e->scale[0], 1.0f);
    EXPECT_EQ(e->scale[1], 2.0f);
    EXPECT_EQ(e->maxParticles, 5);
    EXPECT_EQ(e->lifetime, 700);
    // One static_angle key is enough to set the flag; without such a key it stays false, as the
    // last check shows.
    EXPECT_TRUE(e->hasStaticAngles);
    EXPECT_EQ(e->staticAngles[1], 90.0f);
    EXPECT_FALSE(Emitter({"particle_count=1", "emitter_lifetime=1"})->hasStaticAngles);
}

TEST_F(Particles, BadOrMissingValuesAreRejected)
{
    // Turns success and failure alike into a string, so one comparison covers both the fact that
    // parsing threw and the text it threw.
    auto message = [](std::list<std::string> lines) {
        try {
            Emitter(lines);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // The texts name the conversion that failed: stof for the vector keys, stoi for count and
    // lifetime. 99999999999 is above the int maximum of 2147483647, and 1e999 is above what a
    // float can hold.
    EXPECT_EQ(message({"particle_count=1", "emitter_lifetime=1", "particle_velocity_x=fast"}), "invalid stof argument");
    EXPECT_EQ(message({"particle_count=x", "emitter_lifetime=1"}), "invalid stoi argument");
    EXPECT_EQ(message({"particle_count=1", "emitter_lifetime=99999999999"}), "stoi argument out of range");
    EXPECT_EQ(message({"particle_count=1", "emitter_lifetime=1", "particle_offset_y=1e999"}),
              "stof argument out of range");
    // Count and lifetime have no default, unlike the other settings; leaving either out is an
    // error that names the missing key.
    EXPECT_THAT(message({"emitter_lifetime=1"}), HasSubstr("<test.emitter> gives no particle_count"));
    EXPECT_THAT(message({"particle_count=1"}), HasSubstr("<test.emitter> gives no emitter_lifetime"));
    // The limit is inclusive: 10000 passes and 10001 is refused.
    EXPECT_EQ(message({"particle_count=10000", "emitter_lifetime=1"}), "no error");
    EXPECT_EQ(message({"particle_count=10001", "emitter_lifetime=1"}),
              "Particle emitter <test.emitter> asks for 10001 particles; at most 10000");
}

// Found by fuzzing: a count of two billion asked for about 24 GB of buffers. Refused by name.
TEST_F(Particles, EmitterAskingForBillionsOfParticlesIsRefused)
{
    std::ifstream in(std::string(DRAVO_REGRESSION_DIR) + "/emitter-huge-count.emt");
    // Without this stop a missing regression file would give an empty list, and the test would
    // fail on a missing particle_count instead of on the file.
    ASSERT_TRUE(in);
    std::list<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    try {
        ParseEmitter(lines, "emitter-huge-count.emt");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // Just std::runtime_error is caught here, so an error of an unrelated type would fail the
        // test even if its text matched.
        EXPECT_STREQ(e.what(), "Particle emitter <emitter-huge-count.emt> asks for 2000000000 particles; at most 10000");
    }
}

// A range of 2 gives the 200 values from -1.00 to 0.99 in steps of 0.01: the lower end can be
// drawn, the upper end, 1.00, cannot.
TEST_F(Particles, JitterStepsByHundredthsAcrossTheRange)
{
    // Kept as whole hundredths because floats that differ in their last bit would count as
    // separate values.
    std::set<int> seen;
    // 20000 draws over 200 values are about 100 for each, so a value missing from the set points
    // to the range and not to chance.
    for (int i = 0; i < 20000; ++i) {
        const float j = Jitter(2.0f, random);
        const float hundredths = std::round(j * 100.0f);
        ASSERT_NEAR(j * 100.0f, hundredths, 1e-3f);
        seen.insert(static_cast<int>(hundredths));
    }
    EXPECT_EQ(*seen.begin(), -100);
    EXPECT_EQ(*seen.rbegin(), 99);
    EXPECT_EQ(seen.size(), 200u);

    EXPECT_EQ(Jitter(0.0f, random), 0.0f);
    EXPECT_EQ(Jitter(0.005f, random), 0.0f); // no 0.01 step fits
    EXPECT_EQ(Jitter(std::nanf(""), random), 0.0f);
    // A range of 1e30 holds far more hundredths than an int can count. The value drawn does not
    // matter here, just that the arithmetic stays finite.
    const float huge = Jitter(1e30f, random);
    EXPECT_TRUE(std::isfinite(huge));
}

// The spread comes from the stream the caller hands in, nothing else: two streams seeded alike
// spawn alike, and a stream seeded otherwise spawns elsewhere.
TEST_F(Particles, SpreadIsDrawnFromTheStreamGiven)
{
    const std::list<std::string> file = {"particle_count=50", "emitter_lifetime=1000", "particle_velocity_range_x=40",
                                         "particle_offset_range_z=8"};
    // The stream is taken by value, so a call starts from the seed's first number and leaves the
    // caller's stream as it was.
    auto spawn = [&](ParticleRandom stream) {
        auto e = Emitter(file);
        std::vector<std::pair<float, float>> spread;
        for (int i = 0; i < 20; ++i) {
            // Filling the accumulator past 0.2 by hand gives one spawn per update. After 20
            // updates of 1 ms there are 20 particles, below the count of 50 and far too young to
            // expire.
            ParticleSpawnAccumulator() = 1.0;
            e->Update(1.0f, stream);
        }
        // Reads the two components that have a range. The z velocity is 0, so position[2] is still
        // the offset drawn at birth.
        for (const Particle& p : e->particles)
            spread.emplace_back(p.velocity[0], p.position[2]);
        return spread;
    };
    const auto first = spawn(ParticleRandom(7));
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(spawn(ParticleRandom(7)), first);
    EXPECT_NE(spawn(ParticleRandom(8)), first);
}

// A particle neither moves nor ages in the update that creates it: after the second 10 ms update
// the first one has age 10 and has travelled 10 units.
TEST_F(Particles, ParticlesMoveAtTheirVelocityAndExpireAfter300Ms)
{
    auto e = Emitter({"particle_count=10", "emitter_lifetime=100", "particle_velocity_x=1000",
                      "particle_offset_y=5"});
    e->Update(10.0f, random); // spawns: the accumulator passed 0.2
    ASSERT_EQ(e->particles.size(), 1u);
    EXPECT_EQ(e->particles[0].position[1], 5.0f);
    EXPECT_EQ(e->particles[0].velocity[0], 1000.0f);
    e->Update(10.0f, random);
    ASSERT_EQ(e->particles.size(), 2u);
    EXPECT_FLOAT_EQ(e->particles[0].position[0], 10.0f); // 1000 units/s for 10 ms
    EXPECT_EQ(e->particles[0].age, 10.0);

    // With the two updates above this makes 32, or 320 ms. Particles were born at 10, 20 and so on
    // up to 90 ms, nine in total. The one from 10 ms is now 310 ms old and gone; the one from 20
    // ms is exactly 300 and stays, so eight remain.
    for (int i = 0; i < 30; ++i)
        e->Update(10.0f, random);
    // Spawning stopped at 100 ms; the first particle, born at 10 ms, died once older than 300 ms.
    EXPECT_EQ(e->elapsed, 320);
    EXPECT_EQ(e->particles.size(), 8u);
    // The lifetime ended at 100 ms, but an emitter with living particles is not finished yet.
    EXPECT_FALSE(e->IsFinished());
}

// particle_count caps the particles alive at once, not the number ever born. Expiry has to run
// before spawning within an update, or the fifth update would find the only place still taken and
// end with no particle.
TEST_F(Particles, CountOfOneRespawnsOnlyAfterTheParticleDied)
{
    auto e = Emitter({"particle_count=1", "emitter_lifetime=1000"});
    e->Update(100.0f, random);
    ASSERT_EQ(e->particles.size(), 1u);
    e->Update(100.0f, random);
    e->Update(100.0f, random);
    e->Update(100.0f, random); // age 300: still alive
    ASSERT_EQ(e->particles.size(), 1u);
    EXPECT_EQ(e->particles[0].age, 300.0);
    e->Update(100.0f, random); // age 400: dies, and a new one is born in the same update
    ASSERT_EQ(e->particles.size(), 1u);
    EXPECT_EQ(e->particles[0].age, 0.0);
}

// With an accumulator for each emitter, neither would spawn here, since 0.15 is below the
// threshold. Who spawns therefore depends on the order of the updates.
TEST_F(Particles, SpawnAccumulatorIsSharedByEveryEmitter)
{
    auto a = Emitter({"particle_count=5", "emitter_lifetime=1000"});
    auto b = Emitter({"particle_count=5", "emitter_lifetime=1000"});
    a->Update(0.15f, random); // 0.15: not above 0.2
    b->Update(0.15f, random); // 0.30: b spawns and empties it
    EXPECT_EQ(a->particles.size(), 0u);
    EXPECT_EQ(b->particles.size(), 1u);
    // A spawn resets the accumulator to zero instead of subtracting 0.2, so the 0.1 left over from
    // 0.30 is lost.
    EXPECT_EQ(ParticleSpawnAccumulator(), 0.0);
}

TEST_F(Particles, SystemEndsWithItsFirstFinishedEmitter)
{
    AssetManager assets;
    // Needed by the LoadParticleSystem calls at the end; the systems before them are built from
    // lines.
    Testing::MountMatchAssets(assets);
    auto lifetimeZero = std::make_unique<ParticleSystem>();
    // With lifetime 0 the first update already ends the system. Its 16 ms are well past the spawn
    // threshold, yet no particle may be born.
    lifetimeZero->emitters.push_back(Emitter({"particle_count=4", "emitter_lifetime=0"}));
    lifetimeZero->Update(16.0f, random);
    EXPECT_TRUE(lifetimeZero->pendingRemoval);
    EXPECT_TRUE(lifetimeZero->emitters[0]->particles.empty());

    ParticleSystem two;
    two.emitters.push_back(Emitter({"particle_count=4", "emitter_lifetime=5000"}));
    // The count must leave room for one spawn per 10 ms update until the lifetime ends. With a
    // count of 4, spawning would stop early and the system would end sooner than at 400 ms.
    two.emitters.push_back(Emitter({"particle_count=100", "emitter_lifetime=100"}));
    int updates = 0;
    // The cap turns a system that fails to end into a wrong count instead of an endless loop.
    while (!two.pendingRemoval && updates < 1000) {
        two.Update(10.0f, random);
        ++updates;
    }
    // The short emitter spawns until 100 ms (last at 90 ms); that particle dies once older
    // than 300 ms, in the update at 400 ms.
    EXPECT_EQ(updates, 40);
    // The long emitter is still running, so the end came from the first emitter to finish, not the
    // last.
    EXPECT_FALSE(two.emitters[0]->IsFinished());

    // The path mixes both kinds of slash, and the loader has to accept that.
    const auto loaded = LoadParticleSystem("UI/MoveTo\\move_to.pts", assets);
    ASSERT_EQ(loaded->emitters.size(), 1u);
    EXPECT_EQ(loaded->emitters[0]->textureName, "marker");
    EXPECT_FALSE(loaded->targetable);
    EXPECT_FALSE(loaded->hasNameplate);
    EXPECT_THROW(LoadParticleSystem("Effects/none\\none.pts", assets), std::runtime_error);
}

// A started effect is a copy of the parsed one: the same settings, its own (empty) particles,
// clock and buffers, and nothing it does reaches the parsed system.
TEST_F(Particles, CopiedSettingsStartFresh)
{
    ParticleSystem parsed;
    // The settings differ in value and axis, so a copy that mixed up two of the arrays would fail
    // a comparison below.
    parsed.emitters.push_back(Emitter({"texture_file=spark", "particle_count=6", "emitter_lifetime=500",
                                       "particle_velocity_y=3", "particle_velocity_range_x=2",
                                       "particle_offset_z=-4", "particle_offset_range_y=1", "particle_scale_x=5",
                                       "static_angle_z=30"}));
    parsed.emitters.push_back(Emitter({"particle_count=2", "emitter_lifetime=50"}));
    const auto copy = parsed.CopySettings();
    ASSERT_EQ(copy->emitters.size(), 2u);
    const ParticleEmitter& a = *parsed.emitters[0];
    const ParticleEmitter& b = *copy->emitters[0];
    EXPECT_EQ(b.textureName, "spark");
    EXPECT_EQ(b.maxParticles, 6);
    EXPECT_EQ(b.lifetime, 500);
    // Compares whole arrays, so the axes left at their defaults are checked too.
    EXPECT_EQ(std::memcmp(b.velocity, a.velocity, sizeof a.velocity), 0);
    EXPECT_EQ(std::memcmp(b.velocityRange, a.velocityRange, sizeof a.velocityRange), 0);
    EXPECT_EQ(std::memcmp(b.offset, a.offset, sizeof a.offset), 0);
    EXPECT_EQ(std::memcmp(b.offsetRange, a.offsetRange, sizeof a.offsetRange), 0);
    EXPECT_EQ(std::memcmp(b.scale, a.scale, sizeof a.scale), 0);
    EXPECT_EQ(std::memcmp(b.staticAngles, a.staticAngles, sizeof a.staticAngles), 0);
    EXPECT_TRUE(b.hasStaticAngles);
    EXPECT_EQ(copy->emitters[1]->lifetime, 50);
    EXPECT_FALSE(copy->targetable);
    EXPECT_FALSE(copy->hasNameplate);

    // Running the copy gives it particles, elapsed time and buffers; if it shared any of these
    // with the parsed system, the checks on the original would show it.
    Testing::RecordingGraphics graphics;
    ASSERT_TRUE(copy->CreateBuffers(&graphics));
    copy->Update(20.0f, random);
    // One update gives one particle, although 20 ms is a hundred times the spawn threshold.
    EXPECT_EQ(copy->emitters[0]->particles.size(), 1u);
    EXPECT_TRUE(a.particles.empty());
    EXPECT_EQ(a.elapsed, 0);
    EXPECT_EQ(a.quadBuffer, nullptr);
    EXPECT_FALSE(a.buffersReady);
}

TEST_F(Particles, AttachedSystemFollowsItsUnit)
{
    // The system follows later moves through the pointer given to Attach, so the unit has to
    // outlive it. Declared first, it is destroyed last.
    GameObject unit;
    unit.position[0] = 7.0f;
    ParticleSystem system;
    system.emitters.push_back(Emitter({"particle_count=1", "emitter_lifetime=1000"}));
    system.Attach(&unit);
    // Attaching places the system and its emitters at once, before any update.
    EXPECT_EQ(system.position[0], 7.0f);
    EXPECT_EQ(system.emitters[0]->position[0], 7.0f);
    unit.position[0] = 9.0f;
    // Rotation is set on the system itself and reaches the emitter with the next Update, together
    // with the unit's new position.
    system.rotation[1] = 45.0f;
    system.Update(1.0f, random);
    EXPECT_EQ(system.position[0], 9.0f);
    EXPECT_EQ(system.emitters[0]->position[0], 9.0f);
    EXPECT_EQ(system.emitters[0]->rotation[1], 45.0f);
}

TEST_F(Particles, BuffersHoldTheQuadAndAZeroedInstanceArea)
{
    ParticleSystem system;
    system.emitters.push_back(Emitter({"particle_count=3", "emitter_lifetime=1"}));
    system.emitters.push_back(Emitter({"particle_count=2", "emitter_lifetime=1"}));
    Testing::RecordingGraphics graphics;
    ASSERT_TRUE(system.CreateBuffers(&graphics));
    // Two buffers per emitter, the quad first and then the instances, so the first emitter owns
    // entries 0 and 1.
    ASSERT_EQ(graphics.created.size(), 4u);
    EXPECT_FALSE(graphics.created[0].instance);
    // Six triangles of three vertices; a vertex is five floats (x, y, z, u, v), which makes 20
    // bytes.
    EXPECT_EQ(graphics.created[0].count, 18u);
    ASSERT_EQ(graphics.created[0].data.size(), 18u * 20u);
    // The quad's triangles stay inside the texture's square, read the texel under each corner,
    // and their outline (each triangle's far edge, the fan starting at corner 0) keeps clear of
    // the unit circle, where the particle textures have their colour.
    std::array<std::array<float, 5>, 18> vertices;
    // The size check above guards this copy: 18 vertices of 20 bytes fill the array exactly.
    std::memcpy(vertices.data(), graphics.created[0].data.data(), sizeof vertices);
    for (const auto& [x, y, z, u, v] : vertices) {
        EXPECT_LE(std::max(std::fabs(x), std::fabs(y)), 1.0f);
        EXPECT_EQ(z, 0.0f);
        // Maps x from -1..1 to u from 0..1. v is flipped because it grows downwards: y = 1 gives v
        // = 0.
        EXPECT_FLOAT_EQ(u, (x + 1) / 2);
        EXPECT_FLOAT_EQ(v, (1 - y) / 2);
    }
    for (size_t t = 0; t < 18; t += 3) {
        const auto& a = vertices[t + 1];
        const auto& b = vertices[t + 2];
        // The cross product divided by the edge's length is the distance from the centre to the
        // line through a and b. For an edge from (1, -1) to (1, 1) that is 2 / 2 = 1, just
        // touching the unit circle; 0.9999 leaves room for rounding.
        const float cross = a[0] * b[1] - a[1] * b[0];
        EXPECT_GE(std::fabs(cross) / std::hypot(b[0] - a[0], b[1] - a[1]), 0.9999f) << "triangle " << t / 3;
    }
    EXPECT_TRUE(graphics.created[1].instance);
    EXPECT_EQ(graphics.created[1].count, 3u);
    EXPECT_EQ(graphics.created[1].elementSize, 12u);
    // Three particles of 12 bytes make 36 bytes, sized by particle_count and not by the particles
    // alive.
    EXPECT_EQ(graphics.created[1].data, Testing::Bytes(36, 0));
    EXPECT_TRUE(system.emitters[1]->buffersReady);

    ParticleSystem failing;
    failing.emitters.push_back(Emitter({"particle_count=3", "emitter_lifetime=1"}));
    failing.emitters.push_back(Emitter({"particle_count=3", "emitter_lifetime=1"}));
    Testing::RecordingGraphics broken;
    broken.failAt = 2; // the first instance buffer
    EXPECT_FALSE(failing.CreateBuffers(&broken));
    // Creation stops at the refused buffer: the second emitter is not reached, and the first is
    // not marked ready with just one of its two buffers.
    EXPECT_EQ(broken.created.size(), 2u);
    EXPECT_FALSE(failing.emitters[0]->buffersReady);
    // A null device is reported as a failure, not dereferenced.
    EXPECT_FALSE(failing.CreateBuffers(nullptr));
}

} // namespace
} // namespace Dravo
