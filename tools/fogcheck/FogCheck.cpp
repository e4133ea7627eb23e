#include "FogCheck.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <unordered_map>

#include "common/ByteReader.h"
#include "game/UnitKind.h"
#include "net/Packets.h"
#include "net/Protocol.h"

namespace Dravo::FogCheck {

using namespace Networking;

namespace {

struct Known {
    UnitKind kind = UnitKind::Marker;
    std::int32_t team = 0;
    float x = 0, z = 0;
};

class Walker {
public:
    explicit Walker(std::int32_t ownTeam) { result_.ownTeam = ownTeam; }

    void Take(const Record& record)
    {
        if (FindPacketFault(record.packet, Sender::Server))
            return; // the client dropped it too
        timeMs_ = record.timeMs;
        const std::uint32_t type = ByteReader(record.packet).U32(0);
        switch (type) {
        case PacketType::FrameMarker: Judge(); break;
        case PacketType::Spawn: OnSpawn(Read<SpawnPacket>(record.packet)); break;
        case PacketType::UnitMove:
        case PacketType::UnitIdle: {
            const auto state = Read<UnitMovePacket>(record.packet);
            if (Known* unit = Find(state.unitId)) {
                unit->x = state.x;
                unit->z = state.z;
                CheckUnit(type, state.unitId, *unit);
            }
            break;
        }
        case PacketType::UnitAttack: CheckKnown(type, Read<UnitAttackPacket>(record.packet).id); break;
        case PacketType::UnitStats: CheckKnown(type, Read<UnitStatsPacket>(record.packet).unitId); break;
        case PacketType::PlayParticle: {
            const auto effect = Read<PlayParticlePacket>(record.packet);
            if (effect.unitId != 0)
                CheckKnown(type, effect.unitId);
            else
                CheckPoint(type, 0, effect.x, effect.z);
            break;
        }
        case PacketType::Despawn: Forget(Read<DespawnPacket>(record.packet).id); break;
        case PacketType::UnitHidden: Forget(Read<UnitHiddenPacket>(record.packet).id); break;
        default: break;
        }
    }

    Result Finish()
    {
        Judge();
        return std::move(result_);
    }

private:
    template <class Packet> static Packet Read(std::span<const std::uint8_t> bytes)
    {
        Packet packet;
        packet.Deserialize(bytes);
        return packet;
    }

    // Units are keyed by the low 32 bits, as the move messages carry them.
    Known* Find(std::uint64_t id)
    {
        auto found = units_.find(id & 0xFFFFFFFFu);
        return found == units_.end() ? nullptr : &found->second;
    }

    // A unit that left the client. An own unit that fell still saw what its frame told: it
    // counts until the frame is judged.
    void Forget(std::uint64_t id)
    {
        auto found = units_.find(id & 0xFFFFFFFFu);
        if (found == units_.end())
            return;
        if (found->second.team == result_.ownTeam)
            departed_.push_back(found->second);
        units_.erase(found);
    }

    void OnSpawn(const SpawnPacket& spawn)
    {
        const auto kind = FindUnitKind(spawn.kind);
        if (!kind)
            return;
        Known& unit = units_[spawn.unitId & 0xFFFFFFFFu];
        unit = {*kind, spawn.team, spawn.x, spawn.z};
        if (IsEnemy(unit) && unit.kind != UnitKind::Tower)
            ++result_.enemySpawns;
        CheckUnit(PacketType::Spawn, spawn.unitId, unit);
    }

    bool IsEnemy(const Known& unit) const { return result_.ownTeam >= 0 && unit.team != result_.ownTeam; }

    void CheckKnown(std::uint32_t type, std::uint64_t id)
    {
        if (Known* unit = Find(id))
            CheckUnit(type, id, *unit);
    }

    void CheckUnit(std::uint32_t type, std::uint64_t id, const Known& unit)
    {
        if (IsEnemy(unit) && unit.kind != UnitKind::Tower)
            CheckPoint(type, id, unit.x, unit.z);
    }

    // The point is judged at the end of its server frame, against the own units as the frame
    // left them: the server decides sight after the step's movement, and a frame's messages
    // come in no particular order of units.
    void CheckPoint(std::uint32_t type, std::uint64_t id, float x, float z)
    {
        if (result_.ownTeam < 0)
            return;
        ++result_.checked;
        pending_.push_back({timeMs_, type, id, x, z, 0.0f});
    }

    // Each pending point must lie within some own unit's vision radius, with the grid's slack.
    void Judge()
    {
        for (Finding& point : pending_) {
            float nearest = std::numeric_limits<float>::infinity();
            const auto look = [&](const Known& own) {
                const float reach = VisionRadius(own.kind);
                if (own.team == result_.ownTeam && reach > 0.0f)
                    nearest = std::min(nearest, std::hypot(own.x - point.x, own.z - point.z) - reach);
            };
            for (const auto& entry : units_)
                look(entry.second);
            for (const Known& own : departed_)
                look(own);
            if (nearest <= kCellSlack)
                continue;
            point.nearest = nearest;
            ++result_.findingCount;
            if (result_.findings.size() < kMaxFindings)
                result_.findings.push_back(point);
        }
        pending_.clear();
        departed_.clear();
    }

    std::uint32_t timeMs_ = 0;
    std::unordered_map<std::uint64_t, Known> units_;
    std::vector<Finding> pending_; // points placed in the frame under way
    std::vector<Known> departed_;  // own units that left in it
    Result result_;
};

} // namespace

namespace {

// The recording player's team: that of its unit's first spawn (the unit named by the header or,
// failing that, by the first UnitId message).
std::int32_t FindOwnTeam(const std::vector<Record>& records, std::uint64_t ownUnit)
{
    for (const Record& record : records) {
        if (ownUnit != 0)
            break;
        if (!FindPacketFault(record.packet, Sender::Server) && ByteReader(record.packet).U32(0) == PacketType::UnitId) {
            UnitIdPacket id;
            id.Deserialize(record.packet);
            ownUnit = id.id;
        }
    }
    for (const Record& record : records) {
        if (FindPacketFault(record.packet, Sender::Server) || ByteReader(record.packet).U32(0) != PacketType::Spawn)
            continue;
        SpawnPacket spawn;
        spawn.Deserialize(record.packet);
        if ((spawn.unitId & 0xFFFFFFFFu) == (ownUnit & 0xFFFFFFFFu))
            return spawn.team;
    }
    return -1;
}

} // namespace

Result Check(const std::vector<Record>& records, std::uint64_t ownUnit)
{
    Walker walker(FindOwnTeam(records, ownUnit));
    for (const Record& record : records)
        walker.Take(record);
    return walker.Finish();
}

std::string Describe(const Result& result)
{
    std::ostringstream out;
    for (const Finding& f : result.findings)
        out << "out of sight at " << f.timeMs << " ms: type " << f.type << ", unit " << f.unit << " at " << f.x << " "
            << f.z << ", " << f.nearest << " units beyond the nearest own unit's sight\n";
    out << "fogcheck: team " << result.ownTeam << ", " << result.checked << " messages placing enemies or effects, "
        << result.enemySpawns << " enemy spawns, " << result.findingCount << " out of sight\n";
    return out.str();
}

} // namespace Dravo::FogCheck
