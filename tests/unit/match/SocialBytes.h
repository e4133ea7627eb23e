// The Social feature's server messages as bytes, for the match tests.
#pragma once
#include "net/Packets.h"
#include "support/PacketBytes.h"

#include <cstdint>
#include <string>

namespace Dravo::Testing {

// Builds the bytes of one server message per call: the arguments go into the packet's fields and
// BytesOf encodes them. No value is checked on the way, so a test can send slots, teams, scopes or
// text that the receiving scene has to refuse or clean.
inline Bytes NameBytes(int32_t slot, const std::string& name, uint64_t playerId = 0)
{
    Networking::PlayerNamePacket packet;
    packet.slot = slot;
    packet.playerId = playerId;
    packet.name = name;
    return BytesOf(packet);
}

// Besides the counts, this message ties a slot to a unit id, which is how a scene can find a
// unit's slot.
inline Bytes ScoreBytes(int32_t slot, uint32_t unit, uint32_t kills, uint32_t deaths, uint32_t assists,
                        uint32_t minions)
{
    Networking::PlayerScorePacket packet;
    packet.slot = slot;
    packet.unitId = unit;
    packet.kills = kills;
    packet.deaths = deaths;
    packet.assists = assists;
    packet.minions = minions;
    return BytesOf(packet);
}

inline Bytes TeamScoreBytes(int32_t team, uint32_t kills, uint32_t towers)
{
    Networking::TeamScorePacket packet;
    packet.team = team;
    packet.kills = kills;
    packet.towers = towers;
    return BytesOf(packet);
}

// A kill-feed message: killer slot and kind (2 champion, 4 minion, 1 tower), victim slot and team.
inline Bytes KillBytes(uint32_t event, int32_t killer, uint32_t killerKind, int32_t victim, int32_t victimTeam,
                       uint32_t multiKill = 1, uint32_t flags = 0)
{
    // The defaults describe a single kill without an announcement. A killer or victim that is no
    // player is passed as slot -1.
    Networking::KillFeedPacket packet;
    packet.event = event;
    packet.killerSlot = killer;
    packet.killerKind = killerKind;
    packet.victimSlot = victim;
    packet.victimTeam = victimTeam;
    packet.multiKill = multiKill;
    packet.flags = flags;
    return BytesOf(packet);
}

inline Bytes PingBytes(int32_t slot, float x, float z)
{
    // A ping is a point on the ground, so it has no height.
    Networking::PingPacket packet;
    packet.slot = slot;
    packet.x = x;
    packet.z = z;
    return BytesOf(packet);
}

inline Bytes ChatBytes(int32_t slot, uint32_t scope, const std::string& text)
{
    Networking::ChatPacket packet;
    packet.slot = slot;
    packet.scope = scope;
    // The text goes in unaltered, control bytes included.
    packet.text = text;
    return BytesOf(packet);
}

} // namespace Dravo::Testing
