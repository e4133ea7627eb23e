/*
 * Builds particle effects from text files and simulates them on the CPU. LoadParticleSystem makes
 * one emitter per listed path through ParseEmitter, and CreateBuffers then gives each emitter its
 * GPU buffers. On every update the system passes its position and rotation down before its
 * emitters move, expire and spawn particles. Spawning is paced by one accumulator common to all
 * emitters and its spread comes from one random stream, so the order in which emitters are updated
 * affects what each of them spawns.
 */
#include "match/ParticleSystem.h"

#include "common/Convert.h"
#include "assets/AssetManager.h"

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace Dravo {

namespace {

// The octagon's corners clockwise from the top edge's left end: the square with each corner
// cut along a line touching the unit circle, x + y = sqrt 2 and its mirrors.
constexpr float kCut = 0.41421356f; // sqrt 2 - 1
constexpr float kOctagon[8][2] = {{-kCut, 1}, {kCut, 1},   {1, kCut},   {1, -kCut},
                                  {kCut, -1}, {-kCut, -1}, {-1, -kCut}, {-1, kCut}};

} // namespace

// A fan from the first corner; u, v follow x and y over the texture, (-1, 1) at (0, 0).
const std::array<float, ParticleEmitter::kQuadVertexCount * 5> kParticleQuad = [] {
    // 18 vertices of 5 floats make 90 values, which the loops fill exactly: 6 triangles x 3
    // corners x 5.
    std::array<float, ParticleEmitter::kQuadVertexCount * 5> quad{};
    size_t at = 0;
    for (int triangle = 0; triangle < 6; ++triangle) {
        // The corner triples run (0, 1, 2), (0, 2, 3) up to (0, 6, 7).
        for (const int corner : {0, triangle + 1, triangle + 2}) {
            const float x = kOctagon[corner][0], y = kOctagon[corner][1];
            // v is flipped against y: the top edge y = 1 gets v = 0 and y = -1 gets v = 1. A cut
            // corner at x = -0.414 gets u = 0.293.
            for (const float value : {x, y, 0.0f, (x + 1) * 0.5f, (1 - y) * 0.5f})
                quad[at++] = value;
        }
    }
    return quad;
}();

double& ParticleSpawnAccumulator()
{
    // One for the whole program: every emitter's update feeds it and any spawn empties it.
    static double accumulator = 0.0;
    return accumulator;
}

// ---------------------------------------------------------------------------------------
// Emitter

float Jitter(float range, ParticleRandom& random)
{
    // Returning before the draw leaves the stream where it was, so how many numbers a spawn uses
    // up depends on the emitter's ranges.
    if (range == 0.0f)
        return 0.0f;
    const float hundredths = std::trunc(range * 100.0f);
    if (!(std::fabs(hundredths) >= 1.0f)) // no 0.01 step fits (or not a number)
        return 0.0f;
    // The cap comes before the cast because converting a float too large for the integer type is
    // undefined. steps is at least 1 here, so the remainder below never divides by zero.
    const long long steps = std::fabs(hundredths) >= 2147483647.0f ? 2147483647LL : static_cast<long long>(hundredths);
    // The remainder keeps the sign of the dividend, and the stream is never negative.
    const long long pick = static_cast<long long>(random()) % steps;
    // A range of 2 has 200 steps: pick 0 gives -1, pick 50 gives -0.5 and pick 199 gives 0.99.
    return static_cast<float>(pick) / 100.0f - range / 2.0f;
}

// Old particles move and expire before the spawn. A new particle therefore starts at its spawn
// point with age 0, and a slot freed in this update can be filled at once.
void ParticleEmitter::Update(float dt, ParticleRandom& random)
{
    const double seconds = static_cast<double>(dt) / 1000.0;
    for (Particle& p : particles) {
        for (int i = 0; i < 3; ++i)
            p.position[i] = static_cast<float>(static_cast<double>(p.position[i]) + p.velocity[i] * seconds);
        p.age += dt;
    }
    // The comparison is strict: a particle aged exactly 300 ms stays for one more update.
    std::erase_if(particles, [](const Particle& p) { return p.age > kParticleLifeMs; });

    elapsed = static_cast<int32_t>(static_cast<float>(elapsed) + dt);
    double& accumulator = ParticleSpawnAccumulator();
    // This runs ahead of the checks below, so an emitter that is full or past its lifetime still
    // adds its dt to the shared accumulator.
    accumulator += dt;

    // The signed cast matters: compared with an unsigned size, a negative maxParticles would
    // become a huge limit instead of allowing no particles.
    if (elapsed >= lifetime || accumulator <= 0.2 || static_cast<int64_t>(particles.size()) >= maxParticles)
        return;
    Particle p;
    // The draws go velocity x, offset x, velocity y, offset y and so on. Changing that order
    // changes what a given seed produces.
    for (int i = 0; i < 3; ++i) {
        p.velocity[i] = velocity[i] + Jitter(velocityRange[i], random);
        p.position[i] = offset[i] + Jitter(offsetRange[i], random);
    }
    particles.push_back(p);
    // The next emitter adds its own dt to this zero: with dt = 16 it is above 0.2 again and may
    // spawn in the same frame.
    accumulator = 0.0;
}

// Fields are copied one by one because the unique_ptr buffers make an emitter non-copyable. A new
// setting has to be added here too, or copies will silently keep its default.
std::unique_ptr<ParticleEmitter> ParticleEmitter::CopySettings() const
{
    auto copy = std::make_unique<ParticleEmitter>();
    std::memcpy(copy->position, position, sizeof position);
    std::memcpy(copy->rotation, rotation, sizeof rotation);
    std::memcpy(copy->staticAngles, staticAngles, sizeof staticAngles);
    std::memcpy(copy->scale, scale, sizeof scale);
    std::memcpy(copy->velocity, velocity, sizeof velocity);
    std::memcpy(copy->velocityRange, velocityRange, sizeof velocityRange);
    std::memcpy(copy->offset, offset, sizeof offset);
    std::memcpy(copy->offsetRange, offsetRange, sizeof offsetRange);
    copy->maxParticles = maxParticles;
    copy->lifetime = lifetime;
    copy->hasStaticAngles = hasStaticAngles;
    copy->textureName = textureName;
    return copy;
}

// ---------------------------------------------------------------------------------------
// System

ParticleSystem::ParticleSystem()
{
    targetable = false;
    hasNameplate = false;
}

// The emitters release their buffers and particles before the scene-object part goes.
ParticleSystem::~ParticleSystem()
{
    emitters.clear();
}

// The raw pointer is read again on each Update, so the unit must outlive the attachment or Detach
// must be called first. Null ends the following and leaves the position alone.
void ParticleSystem::Attach(GameObject* unit)
{
    attachedUnit = unit;
    if (!unit)
        return;
    std::memcpy(position, unit->position, sizeof position);
    // The emitters are moved now as well, so they are in place even before the next Update.
    for (auto& emitter : emitters)
        std::memcpy(emitter->position, position, sizeof position);
}

std::unique_ptr<ParticleSystem> ParticleSystem::CopySettings() const
{
    auto copy = std::make_unique<ParticleSystem>();
    copy->emitters.reserve(emitters.size());
    for (const auto& emitter : emitters)
        copy->emitters.push_back(emitter->CopySettings());
    return copy;
}

// The unit's position is taken first, so the emitters work with this frame's place and not the
// last one's.
void ParticleSystem::Update(float dt, ParticleRandom& random)
{
    if (attachedUnit)
        std::memcpy(position, attachedUnit->position, sizeof position);
    // The flag is only acted on after the loop, so the remaining emitters still get their update
    // when an earlier one has finished. A system without emitters never sets it.
    bool finished = false;
    for (auto& emitter : emitters) {
        std::memcpy(emitter->position, position, sizeof position);
        std::memcpy(emitter->rotation, rotation, sizeof rotation);
        emitter->Update(dt, random);
        finished = finished || emitter->IsFinished();
    }
    if (finished)
        pendingRemoval = true;
}

// After a failure the emitters already handled keep their buffers and stay ready; the failing one
// does not get its flag set in this call.
bool ParticleSystem::CreateBuffers(IGraphicsContext* context)
{
    if (!context)
        return false;
    for (auto& emitter : emitters) {
        const auto* quadBytes = reinterpret_cast<const uint8_t*>(kParticleQuad.data());
        emitter->quadBuffer = context->CreateVertexBuffer({quadBytes, sizeof(float) * kParticleQuad.size()},
                                                          ParticleEmitter::kQuadVertexCount);
        if (!emitter->quadBuffer)
            return false;
        // ParseEmitter lets a negative count through; cast directly, -1 would become 4294967295. A
        // count of 100 gives 1200 zero bytes.
        const auto count = static_cast<uint32_t>(emitter->maxParticles > 0 ? emitter->maxParticles : 0);
        const std::vector<uint8_t> zeros(size_t{count} * ParticleEmitter::kInstanceSize, 0);
        emitter->instanceBuffer = context->CreateInstanceBuffer(zeros, count, ParticleEmitter::kInstanceSize);
        if (!emitter->instanceBuffer)
            return false;
        emitter->buffersReady = true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Files

namespace {


// Keys with three components x, y, z share one prefix each.
bool ReadVectorKey(const std::string& key, const std::string& value, const char* prefix, float (&field)[3])
{
    // The key must be exactly one character longer than the prefix, so "particle_velocity_" does
    // not take "particle_velocity_range_x".
    const size_t n = std::strlen(prefix);
    if (key.size() != n + 1 || key.compare(0, n, prefix) != 0)
        return false;
    const char axis = key[n];
    if (axis < 'x' || axis > 'z')
        return false;
    // 'x', 'y' and 'z' are consecutive, so "particle_scale_y" writes index 1. The number is only
    // parsed once the key has matched.
    field[axis - 'x'] = StringToFloat(value);
    return true;
}

} // namespace

// Lines without '=' and unknown keys are skipped, and a repeated key overwrites the earlier value.
// The split is at the first '=' with no trimming, so a space before it makes the key unknown.
std::unique_ptr<ParticleEmitter> ParseEmitter(const std::list<std::string>& lines, const std::string& name)
{
    auto emitter = std::make_unique<ParticleEmitter>();
    // Optionals tell a missing key from one given as 0, which is accepted.
    std::optional<int32_t> count;
    std::optional<int32_t> lifetime;
    for (const std::string& line : lines) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        ParticleEmitter& e = *emitter;
        if (key == "texture_file") {
            e.textureName = value;
        } else if (key == "particle_count") {
            count = StringToInt(value);
        } else if (key == "emitter_lifetime") {
            // The matching call stores the component itself, which is why this branch has an empty
            // body.
            lifetime = StringToInt(value);
        } else if (ReadVectorKey(key, value, "particle_velocity_range_", e.velocityRange) ||
                   ReadVectorKey(key, value, "particle_velocity_", e.velocity) ||
                   ReadVectorKey(key, value, "particle_offset_range_", e.offsetRange) ||
                   ReadVectorKey(key, value, "particle_offset_", e.offset) ||
                   ReadVectorKey(key, value, "particle_scale_", e.scale)) {
        } else if (ReadVectorKey(key, value, "static_angle_", e.staticAngles)) {
            // One component is enough to set the flag; those not given stay 0.
            e.hasStaticAngles = true;
        }
    }
    if (!count)
        throw std::runtime_error("Particle emitter <" + name + "> gives no particle_count");
    if (!lifetime)
        throw std::runtime_error("Particle emitter <" + name + "> gives no emitter_lifetime");
    // The instance buffer is sized from the count: a count no effect needs is refused before
    // anything is allocated for it.
    if (*count > ParticleEmitter::kMaxParticles)
        throw std::runtime_error("Particle emitter <" + name + "> asks for " + std::to_string(*count) +
                                 " particles; at most " + std::to_string(ParticleEmitter::kMaxParticles));
    emitter->maxParticles = *count;
    emitter->lifetime = *lifetime;
    return emitter;
}

std::unique_ptr<ParticleSystem> LoadParticleSystem(const std::string& path, const AssetManager& assets)
{
    return LoadParticleSystem(assets.LoadAssetLines(path), assets);
}

// An exception from any emitter file discards the emitters built so far along with the system.
std::unique_ptr<ParticleSystem> LoadParticleSystem(const std::list<std::string>& emitterPaths,
                                                   const AssetManager& assets)
{
    auto system = std::make_unique<ParticleSystem>();
    for (const std::string& emitterPath : emitterPaths)
        system->emitters.push_back(ParseEmitter(assets.LoadAssetLines(emitterPath), emitterPath));
    return system;
}

} // namespace Dravo
