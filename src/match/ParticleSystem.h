// Particle effects: a system (a scene object) of emitters read from .pts and emitter files;
// each emitter spawns quads from a point, moves them at constant velocity and lets each live
// 300 ms. The renderer draws the emitters' particles with their buffers and texture.
#pragma once
#include "match/GameObject.h"
#include "render/GraphicsContext.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Dravo {

class AssetManager;

// The random stream particles draw their spread from. The match owns one and hands it to each
// update, so a match (or a test) seeded alike spawns alike.
using ParticleRandom = std::minstd_rand;

struct Particle {
    float position[3] = {0.0f, 0.0f, 0.0f}; // relative to the emitter
    float velocity[3] = {0.0f, 0.0f, 0.0f}; // world units per second
    double age = 0.0;                       // milliseconds
};

class ParticleEmitter {
public:
    static constexpr double kParticleLifeMs = 300.0;
    static constexpr uint32_t kQuadVertexCount = 18; // an octagon in six triangles
    static constexpr uint32_t kInstanceSize = 12; // one particle position, 3 floats
    // Far above any effect: a particle lives 300 ms and an emitter spawns at most one per update.
    static constexpr int32_t kMaxParticles = 10000;

    // Moves and ages the particles, drops the expired, advances the emitter clock and spawns
    // at most one particle, its spread drawn from `random`. dt in milliseconds.
    void Update(float dt, ParticleRandom& random);
    // A new emitter with this one's settings, as its file gave them: no particles, its clock
    // at 0 and no buffers.
    std::unique_ptr<ParticleEmitter> CopySettings() const;
    // Spawning time is over and every particle has died.
    bool IsFinished() const { return elapsed >= lifetime && particles.empty(); }

    float position[3] = {0.0f, 0.0f, 0.0f};      // world, copied from the system
    float rotation[3] = {0.0f, 0.0f, 0.0f};      // degrees, copied from the system
    float staticAngles[3] = {0.0f, 0.0f, 0.0f};  // degrees, billboard angles when the flag is set
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};      // units per second
    float velocityRange[3] = {0.0f, 0.0f, 0.0f}; // width of the random spread
    float offset[3] = {0.0f, 0.0f, 0.0f};        // spawn point relative to the emitter
    float offsetRange[3] = {0.0f, 0.0f, 0.0f};
    int32_t maxParticles = 0;
    int32_t lifetime = 0; // ms of spawning
    std::vector<Particle> particles; // live, in spawn order
    int32_t elapsed = 0;             // ms since creation
    bool hasStaticAngles = false;
    std::unique_ptr<GpuBuffer> quadBuffer;     // kParticleQuad
    std::unique_ptr<GpuBuffer> instanceBuffer; // maxParticles x 12 bytes, rewritten per draw
    bool buffersReady = false;
    std::string textureName; // texture cache key
};

class ParticleSystem : public GameObject {
public:
    ParticleSystem();
    ~ParticleSystem() override;

    // Follows the attached unit, updates every emitter (in file order, drawing from `random`)
    // and asks for removal as soon as one of them has finished.
    void Update(float dt, ParticleRandom& random);
    // A new system with this one's emitters as their files gave them (see CopySettings), not
    // attached and at the origin; its buffers are still to be made.
    std::unique_ptr<ParticleSystem> CopySettings() const;
    // Creates each emitter's quad and instance buffers. Stops at the first failure and
    // returns false; a null context fails at once.
    bool CreateBuffers(IGraphicsContext* context);
    // Follows `unit` (not owned) from now on, starting at its position.
    void Attach(GameObject* unit);
    // Stops following; the system stays where it is. For a unit about to leave the scene.
    void Detach() { attachedUnit = nullptr; }

    std::vector<std::unique_ptr<ParticleEmitter>> emitters; // in file order
    GameObject* attachedUnit = nullptr;
};

// The match's client-side effects (server effects and move markers) by key, iterated in
// ascending key order.
using EffectMap = std::map<uint64_t, std::unique_ptr<ParticleSystem>>;

// The quad's vertices (x, y, z, u, v): an octagon over (-1, -1)..(1, 1), its cut corners
// outside the unit circle where the particle textures are transparent, in six triangles.
extern const std::array<float, ParticleEmitter::kQuadVertexCount * 5> kParticleQuad;

// Reads the system file (one emitter file path per line) and each emitter file. Throws the
// asset manager's error for a missing file, std::invalid_argument "invalid stof argument" /
// "invalid stoi argument" and std::out_of_range "stof argument out of range" / "stoi argument
// out of range" for bad numbers, and std::runtime_error naming the file when it lacks
// "particle_count" or "emitter_lifetime" or asks for more than kMaxParticles particles.
std::unique_ptr<ParticleSystem> LoadParticleSystem(const std::string& path, const AssetManager& assets);
// The same from the system file's lines (one emitter file path each).
std::unique_ptr<ParticleSystem> LoadParticleSystem(const std::list<std::string>& emitterPaths,
                                                   const AssetManager& assets);

// One emitter from its key=value lines; `name` only appears in errors. Throws as above.
std::unique_ptr<ParticleEmitter> ParseEmitter(const std::list<std::string>& lines, const std::string& name);

// A random offset in [-r/2, r/2) in steps of 0.01 drawn from `random`: 0 (and nothing drawn)
// when r is 0 or when |r| is below 0.01 (no step fits).
float Jitter(float range, ParticleRandom& random);

// The spawn accumulator shared by every emitter of the program (ms): grows by each emitter's
// dt, and a spawn needs it above 0.2 and resets it. Tests set it to start from a known state.
double& ParticleSpawnAccumulator();

} // namespace Dravo
