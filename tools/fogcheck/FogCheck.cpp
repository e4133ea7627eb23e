#include "FogCheck.h"

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <unordered_map>

#include "common/ByteReader.h"
#include "game/UnitKind.h"
#include "net/Packets.h"
#include "net/Protocol.h"
#include "net/StateStream.h"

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
        case PacketType::FrameMarker:
            if (record.packet.size() >= FrameStepPacket::kSize)
                step_ = Read<FrameStepPacket>(record.packet).step; // a streamed match's step
            Judge();
            break;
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
        case PacketType::StateStream: OnSnapshot(record.packet); break;
        default: break;
        }
    }

    Result Finish()
    {
        Judge(true);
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

    // A snapshot of the state stream places every unit the client has at its step. The two
    // channels may arrive in another order than the server sent them (after a stall), so in a
    // streamed match every point is judged against the own units as the snapshots of its own
    // step place them.
    void OnSnapshot(std::span<const std::uint8_t> bytes)
    {
        if (stream_.Receive(bytes) != StreamReceiver::Outcome::Decoded)
            return; // the client could not play it either
        const StateSnapshot& snapshot = *stream_.Latest();
        std::vector<Sight>& own = ownAt_[snapshot.sequence];
        for (const UnitState& state : snapshot.units) {
            if (Known* unit = Find(state.id)) {
                unit->x = PositionOf(state.x);
                unit->z = PositionOf(state.z);
                if (unit->team == result_.ownTeam && VisionRadius(unit->kind) > 0.0f)
                    own.push_back({unit->x, unit->z, VisionRadius(unit->kind)});
            }
        }
        const std::uint64_t frameStep = step_;
        step_ = snapshot.sequence;
        for (const UnitState& state : snapshot.units)
            CheckKnown(PacketType::StateStream, state.id);
        step_ = frameStep;
        Judge();
        // Ten seconds of steps are plenty for any reordering of the channels.
        while (!ownAt_.empty() && ownAt_.begin()->first + kKeptSteps < snapshot.sequence)
            ownAt_.erase(ownAt_.begin());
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
        pendingSteps_.push_back(step_);
    }

    // Each pending point must lie within some own unit's vision radius, with the grid's slack:
    // of a streamed match's step, once the snapshots around it have come (at the end, whatever
    // has come), else of the frame under way.
    void Judge(bool last = false)
    {
        std::vector<Finding> waiting;
        std::vector<std::uint64_t> waitingSteps;
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            Finding& point = pending_[i];
            const std::uint64_t step = pendingSteps_[i];
            float nearest = std::numeric_limits<float>::infinity();
            const auto look = [&](float x, float z, float reach) {
                nearest = std::min(nearest, std::hypot(x - point.x, z - point.z) - reach);
            };
            if (step != 0) {
                if (!last && (ownAt_.empty() || ownAt_.rbegin()->first < step + kStepSlack)) {
                    waiting.push_back(point);
                    waitingSteps.push_back(step);
                    continue;
                }
                bool placed = false;
                for (auto it = ownAt_.lower_bound(step > kStepSlack ? step - kStepSlack : 0);
                     it != ownAt_.end() && it->first <= step + kStepSlack; ++it) {
                    placed = true;
                    for (const Sight& own : it->second)
                        look(own.x, own.z, own.reach);
                }
                if (!placed) {
                    // No snapshot of its step came (lost, or the client stalled): where the own
                    // units stood then is not known, and the point is not judged.
                    ++result_.unplaced;
                    continue;
                }
            } else {
                const auto lookAt = [&](const Known& own) {
                    if (own.team == result_.ownTeam && VisionRadius(own.kind) > 0.0f)
                        look(own.x, own.z, VisionRadius(own.kind));
                };
                for (const auto& entry : units_)
                    lookAt(entry.second);
                for (const Known& own : departed_)
                    lookAt(own);
            }
            if (nearest <= kCellSlack)
                continue;
            point.nearest = nearest;
            ++result_.findingCount;
            if (result_.findings.size() < kMaxFindings)
                result_.findings.push_back(point);
        }
        pending_.swap(waiting);
        pendingSteps_.swap(waitingSteps);
        departed_.clear();
    }

    // An own unit's sight in a snapshot.
    struct Sight {
        float x, z, reach;
    };
    // A point of step s is judged against the own units of the snapshots from s - 2 to s + 2:
    // snapshots come every second step, and sight is decided after a step's movement.
    static constexpr std::uint64_t kStepSlack = 2;
    static constexpr std::uint64_t kKeptSteps = 600;

    std::uint32_t timeMs_ = 0;
    std::unordered_map<std::uint64_t, Known> units_;
    std::vector<Finding> pending_; // points placed in the frame under way, or waiting for their step's snapshots
    std::vector<std::uint64_t> pendingSteps_; // the step of each (0: judged with the frame under way)
    std::uint64_t step_ = 0;       // a streamed match's step under way; 0 without the stream
    std::map<std::uint64_t, std::vector<Sight>> ownAt_; // own units' sight by snapshot step
    std::vector<Known> departed_;  // own units that left in it
    StreamReceiver stream_;        // the snapshots, decoded as the client decoded them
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
        << result.enemySpawns << " enemy spawns, " << result.findingCount << " out of sight";
    if (result.unplaced > 0)
        out << " (" << result.unplaced << " not judged: no snapshot of their step came)";
    out << '\n';
    return out.str();
}

} // namespace Dravo::FogCheck
