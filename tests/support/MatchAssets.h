// Helpers of the match tests: a small archive of match assets, a recording graphics context
// and packet bytes.
#pragma once
#include "assets/AssetManager.h"
#include "render/GraphicsContext.h"
#include "net/Packets.h"
#include "net/StateStream.h"
#include "PakWriter.h"
#include "support/PacketBytes.h"
#include "support/TempFolder.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Dravo::Testing {

// The characters alone, with no terminating zero, so the archived file is exactly as long as the
// string.
inline Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Mounts an archive with a one-triangle navigation mesh, the minimap's picture (2 x 2 grey,
// unless `minimap` is false), the move marker (one long-lived emitter) and a test effect.
inline void MountMatchAssets(AssetManager& assets, bool minimap = true)
{
    // Each .pts entry holds the path of its .emitter entry, so the two spellings must stay the
    // same, mixed slashes included. The mesh's face counts its vertices from 0.
    std::vector<PakInput> inputs = {
        {"Maps/map1\\map1.nvm", Text("v 0 0 0\nv 100 0 0\nv 0 0 -100\nf 0 1 2\n")},
        {"UI/MoveTo\\move_to.pts", Text("UI/MoveTo\\move_to.emitter\n")},
        {"UI/MoveTo\\move_to.emitter", Text("texture_file=marker\nparticle_count=4\nemitter_lifetime=10000\n")},
        {"Effects/test\\burst.pts", Text("Effects/test\\burst.emitter\n")},
        {"Effects/test\\burst.emitter", Text("particle_count=8\nemitter_lifetime=10000\n")},
    };
    if (minimap)
        inputs.push_back({"Maps/map1\\minimap.png", ImageFiles::MakePng(2, 2, [](int, int) {
                              return ImageFiles::Rgba{90, 90, 90, 255};
                          })});
    // Null outside a running test, so this function may be called only from a test body or its
    // fixture. Suite and test name together keep the folders of different tests apart.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const TempFolder folder("match_" + std::string(info->test_suite_name()) + "_" + info->name());
    const auto path = folder / "match.pak";
    const Bytes bytes = BuildPak(inputs);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before MountArchive opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    ::testing::internal::CaptureStdout(); // the archive's table listing
    assets.MountArchive(path.string());
    ::testing::internal::GetCapturedStdout();
}

// Records the buffers created; fails from the `failAt`-th creation on (0 = never).
class RecordingGraphics : public IGraphicsContext {
public:
    // One creation request with its own copy of the data, so a test can read it after the caller's
    // span is gone. elementSize stays 0 for a vertex buffer.
    struct Created {
        bool instance = false;
        Bytes data;
        uint32_t count = 0;
        uint32_t elementSize = 0;
    };
    std::vector<Created> created;
    // Counts from 1, vertex and instance buffers together, and can be changed between creations.
    size_t failAt = 0;

    std::unique_ptr<GpuBuffer> CreateVertexBuffer(std::span<const uint8_t> data, uint32_t count) override
    {
        return Make({false, Bytes(data.begin(), data.end()), count, 0});
    }
    std::unique_ptr<GpuBuffer> CreateInstanceBuffer(std::span<const uint8_t> data, uint32_t count,
                                                    uint32_t elementSize) override
    {
        return Make({true, Bytes(data.begin(), data.end()), count, elementSize});
    }

private:
    std::unique_ptr<GpuBuffer> Make(Created record)
    {
        // Recorded before the failure check, so a refused request is listed too. With failAt = 2
        // the first creation succeeds, and the second and all later ones return null while
        // `created` keeps growing.
        created.push_back(std::move(record));
        if (failAt != 0 && created.size() >= failAt)
            return nullptr;
        // A bare GpuBuffer holding none of the data; tests look at `created` instead.
        return std::make_unique<GpuBuffer>();
    }
};

inline Bytes FrameMarker()
{
    Networking::StopCommandPacket marker; // a header-only packet, retyped
    Bytes bytes = BytesOf(marker);
    // Replaces only the lowest byte of the four-byte little-endian type. The upper three stay
    // those of StopCommandPacket, so the two types must agree in them for TypeOf to read a frame
    // marker.
    bytes[0] = Networking::PacketType::FrameMarker;
    return bytes;
}

// Fields of the packet that are not set here keep their defaults, as in the builders below.
inline Bytes SpawnBytes(uint64_t id, uint64_t kind, int32_t team, float x, float y, float z)
{
    Networking::SpawnPacket p;
    p.unitId = id;
    p.kind = kind;
    p.team = team;
    p.x = x;
    p.y = y;
    p.z = z;
    return BytesOf(p);
}

// The packet type cannot be deduced from the arguments, so the caller names it; it needs the
// fields unitId, x, y, z and facing.
template <class Packet> Bytes UnitStateBytes(uint32_t id, float x, float y, float z, float facing)
{
    Packet p;
    p.unitId = id;
    p.x = x;
    p.y = y;
    p.z = z;
    p.facing = facing;
    return BytesOf(p);
}

// For packets whose field is called `id` rather than `unitId`; the caller names the packet type
// here too.
template <class Packet> Bytes IdBytes(uint64_t id)
{
    Packet p;
    p.id = id;
    return BytesOf(p);
}

inline Bytes StatsBytes(uint32_t id, uint32_t health, uint32_t maxHealth)
{
    Networking::UnitStatsPacket p;
    p.unitId = id;
    p.health = health;
    p.maxHealth = maxHealth;
    return BytesOf(p);
}

// Both times are in milliseconds: remaining = 2000 with full = 8000 is a cooldown with a quarter
// left to run.
inline Bytes CooldownBytes(uint64_t id, int32_t slot, int32_t remaining, int32_t full)
{
    Networking::CooldownPacket p;
    p.unitId = id;
    p.slot = slot;
    p.remainingMs = remaining;
    p.fullMs = full;
    return BytesOf(p);
}

inline Bytes ChampionBytes(uint32_t id, int32_t champion)
{
    Networking::UnitChampionPacket p;
    p.unitId = id;
    p.champion = champion;
    return BytesOf(p);
}

inline Bytes LevelBytes(uint32_t id, int32_t level, uint32_t experience, uint32_t toNext)
{
    Networking::UnitLevelPacket p;
    p.unitId = id;
    p.level = level;
    p.experience = experience;
    p.experienceToNext = toNext;
    return BytesOf(p);
}

// `gold` and `change` are stored independently; nothing here checks that they agree. `change` is
// signed, so it can also carry a loss.
inline Bytes GoldBytes(uint32_t gold, int32_t change, float x = 0, float z = 0)
{
    Networking::GoldPacket p;
    p.gold = gold;
    p.change = change;
    p.x = x;
    p.z = z;
    return BytesOf(p);
}

// Always six slots: a shorter braced list such as {3, 7} fills the other four with 0.
inline Bytes InventoryBytes(uint32_t id, std::array<int32_t, 6> items)
{
    Networking::InventoryPacket p;
    p.unitId = id;
    p.items = items;
    return BytesOf(p);
}

// Takes no height, only a ground position in x and z, and passes the path on exactly as spelled.
inline Bytes ParticleBytes(uint32_t unit, float x, float z, const std::string& path)
{
    Networking::PlayParticlePacket p;
    p.unitId = unit;
    p.x = x;
    p.z = z;
    p.path = path;
    return BytesOf(p);
}

// The frame marker a Stream client gets: the server step its reliable messages happened at.
inline Bytes StepMarker(uint64_t step)
{
    Networking::FrameStepPacket p;
    p.step = step;
    return BytesOf(p);
}

// One unit of a snapshot, in world units and degrees.
inline Networking::UnitState StreamUnit(uint32_t id, float x, float z, float facing = 0.0f,
                                        Networking::StreamClip clip = Networking::StreamClip::Run,
                                        uint32_t health = 100, uint32_t maxHealth = 100)
{
    using namespace Networking;
    return {id, QuantisePosition(x), QuantisePosition(z), QuantiseFacing(facing), clip, health, maxHealth};
}

// A stream packet of `units` (ascending ids) at server step `sequence`, against `base` (none:
// every unit whole).
inline Bytes SnapshotBytes(uint32_t sequence, std::vector<Networking::UnitState> units,
                           const Networking::StateSnapshot* base = nullptr)
{
    Bytes bytes;
    Networking::EncodeStateStream({sequence, std::move(units)}, base, bytes);
    return bytes;
}

} // namespace Dravo::Testing
