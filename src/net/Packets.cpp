// Byte layouts of the packet classes.
#include "net/Packets.h"

#include <stdexcept>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

namespace Dravo::Networking {

namespace {

// Grows `bytes` by `size` zeros and writes the header into them; returns a writer over the
// new packet only (valid until `bytes` grows again).
ByteWriter AppendPacket(std::vector<std::uint8_t>& bytes, std::uint32_t type, std::uint64_t size)
{
    // Several packets can stand one after another in the same vector. With 24 bytes already there
    // and a size of 36, the vector grows to 60 and the writer covers bytes 24 to 59, so each
    // Serialize counts its offsets from its own packet's start.
    std::size_t start = bytes.size();
    // The resize must come before the span is taken, as it may move the vector's storage. The
    // zeros it adds are also what a Serialize relies on for bytes it does not write, such as the
    // unused end of a text field.
    bytes.resize(start + size, 0);
    ByteWriter writer{std::span<std::uint8_t>(bytes).subspan(start)};
    writer.U32(0, type);
    writer.U32(4, 0);
    // The size covers the whole packet including these 16 header bytes, which is why the first
    // field of every packet below is at offset 16.
    writer.U64(8, size);
    return writer;
}

} // namespace

// ---- Shared layouts ---------------------------------------------------------------------

void HeaderOnlyPacket::Deserialize(std::span<const std::uint8_t>) {}

void HeaderOnlyPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    // The header is the whole packet, so the returned writer is not needed.
    AppendPacket(bytes, type, kSize);
}

void IdPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    id = ByteReader(bytes).U64(16);
}

void IdPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    AppendPacket(bytes, type, kSize).U64(16, id);
}

void UnitStatePacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    // The unit id takes four bytes here but eight in SpawnPacket and CooldownPacket, so the
    // offsets after it differ between these layouts.
    unitId = reader.U32(16);
    x = reader.F32(20);
    y = reader.F32(24);
    z = reader.F32(28);
    facing = reader.F32(32);
}

void UnitStatePacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    // The writer points into the vector, so all fields are written before anything else is
    // appended to it.
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.U32(16, unitId);
    writer.F32(20, x);
    writer.F32(24, y);
    writer.F32(28, z);
    writer.F32(32, facing);
}

// ---- Lobby ------------------------------------------------------------------------------

void LobbySlotPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    slot = reader.I32(16);
    // Fields are packed without padding: the eight-byte id follows the four-byte slot directly at
    // 20, not at the next multiple of eight. Copying a struct over these bytes would not match the
    // layout.
    playerId = reader.U64(20);
    // Any value other than 0 reads as true, while Serialize writes only 0 or 1, so a received 5
    // would be sent on as 1.
    ready = reader.U8(28) != 0;
}

void LobbySlotPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.I32(16, slot);
    writer.U64(20, playerId);
    writer.U8(28, ready ? 1 : 0);
}

void CRemainingTimePacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    remainingTime = ByteReader(bytes).I32(16);
}

void CRemainingTimePacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    AppendPacket(bytes, type, kSize).I32(16, remainingTime);
}

// ---- Match, server to client ------------------------------------------------------------

void SpawnPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    // Two eight-byte values come first, so the team lands at 32 and the position at 36, 40 and 44.
    unitId = reader.U64(16);
    kind = reader.U64(24);
    team = reader.I32(32);
    x = reader.F32(36);
    y = reader.F32(40);
    z = reader.F32(44);
}

void SpawnPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.U64(16, unitId);
    writer.U64(24, kind);
    writer.I32(32, team);
    writer.F32(36, x);
    writer.F32(40, y);
    writer.F32(44, z);
}

void UnitStatsPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    unitId = reader.U32(16);
    health = reader.U32(20);
    maxHealth = reader.U32(24);
}

void UnitStatsPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.U32(16, unitId);
    writer.U32(20, health);
    writer.U32(24, maxHealth);
}

void CooldownPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    unitId = reader.U64(16);
    // After the eight-byte unit id the slot and both times are signed four-byte values, at 24, 28
    // and 32.
    slot = reader.I32(24);
    remainingMs = reader.I32(28);
    fullMs = reader.I32(32);
}

void CooldownPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.U64(16, unitId);
    writer.I32(24, slot);
    writer.I32(28, remainingMs);
    writer.I32(32, fullMs);
}

void PlayParticlePacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    // The path runs from the fixed part to the end the size field gives.
    std::uint64_t size = reader.U64(8);
    // Both bounds are needed. Below kFixedSize the unsigned subtraction for the path length would
    // wrap round to a huge number, and above the reader's size the path would run past the bytes
    // received. A size equal to kFixedSize is valid and gives an empty path.
    if (size < kFixedSize || size > reader.Size()) {
        // This is thrown before any member is assigned, so the packet keeps its former values when
        // the size does not fit.
        throw std::out_of_range("particle packet size " + std::to_string(size) + " does not fit " +
                                std::to_string(kFixedSize) + " to " + std::to_string(reader.Size()) +
                                " bytes");
    }
    unitId = reader.U32(16);
    x = reader.F32(20);
    z = reader.F32(24);
    // The path has no terminator and no length field of its own; its length is the size field less
    // the fixed part. Bytes in the span after that size are ignored.
    path = reader.Text(kFixedSize, size - kFixedSize);
}

void PlayParticlePacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    // The size depends on the path, and Deserialize finds the path's end from it alone, so it must
    // count exactly the bytes that the Text call below writes.
    ByteWriter writer = AppendPacket(bytes, type, kFixedSize + path.size());
    writer.U32(16, unitId);
    writer.F32(20, x);
    writer.F32(24, z);
    writer.Text(kFixedSize, path);
}

void MatchEndPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    winningTeam = ByteReader(bytes).I32(16);
}

void MatchEndPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    AppendPacket(bytes, type, kSize).I32(16, winningTeam);
}

// ---- Roster, levels, gold and items ------------------------------------------------------

void HelloPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    features = ByteReader(bytes).U32(16);
}

void HelloPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    AppendPacket(bytes, type, kSize).U32(16, features);
}

void Int32Packet::Deserialize(std::span<const std::uint8_t> bytes)
{
    value = ByteReader(bytes).I32(16);
}

void Int32Packet::Serialize(std::vector<std::uint8_t>& bytes) const
{
    AppendPacket(bytes, type, kSize).I32(16, value);
}

void PickStatePacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    slot = reader.I32(16);
    champion = reader.I32(20);
    // The byte is kept as it came, not reduced to 0 or 1 as LobbySlotPacket does with ready, so
    // values above 1 survive a round trip.
    locked = reader.U8(24);
}

void PickStatePacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.I32(16, slot);
    writer.I32(20, champion);
    writer.U8(24, locked);
}

void UnitChampionPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    unitId = reader.U32(16);
    champion = reader.I32(20);
}

void UnitChampionPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.U32(16, unitId);
    writer.I32(20, champion);
}

void UnitLevelPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    unitId = reader.U32(16);
    level = reader.I32(20);
    // The level is signed, while both experience values are unsigned and use the full 32 bits.
    experience = reader.U32(24);
    experienceToNext = reader.U32(28);
}

void UnitLevelPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.U32(16, unitId);
    writer.I32(20, level);
    writer.U32(24, experience);
    writer.U32(28, experienceToNext);
}

void GoldPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    gold = reader.U32(16);
    // The change is signed, so it can stand for a loss, while the total in gold is unsigned.
    change = reader.I32(20);
    x = reader.F32(24);
    z = reader.F32(28);
}

void GoldPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.U32(16, gold);
    writer.I32(20, change);
    writer.F32(24, x);
    writer.F32(28, z);
}

void InventoryPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    unitId = reader.U32(16);
    // Item i is at 20 + 4 * i: item 0 at 20, item 2 at 28. The number of items is fixed by kSlots
    // and not sent, so both ends must be built with the same value.
    for (int i = 0; i < kSlots; ++i)
        items[std::size_t(i)] = reader.I32(20 + 4 * std::size_t(i));
}

void InventoryPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.U32(16, unitId);
    // Every slot is written, whatever it holds, because a reader tells the slots apart by position
    // alone.
    for (int i = 0; i < kSlots; ++i)
        writer.I32(20 + 4 * std::size_t(i), items[std::size_t(i)]);
}

// ---- Names, chat, scores, the kill feed and pings -----------------------------------------

namespace {

// The text of a fixed field: its bytes up to the first zero, or all of them.
std::string ReadTextField(const ByteReader& reader, std::size_t offset, std::size_t fieldBytes)
{
    const std::string_view field = reader.Text(offset, fieldBytes);
    // The view points into the received bytes, so the text is copied into a string that can
    // outlive them. When there is no zero, find gives npos and substr keeps the whole field; a
    // field that starts with a zero gives an empty string.
    return std::string(field.substr(0, field.find('\0')));
}

// The text cut to the field (the rest of the field stays zero).
void WriteTextField(ByteWriter& writer, std::size_t offset, std::size_t fieldBytes, const std::string& text)
{
    // A text that fills the field exactly, or is cut to it, leaves no zero at the end;
    // ReadTextField accepts that. A text with a zero byte inside is written whole but read back
    // only up to that zero.
    writer.Text(offset, std::string_view(text).substr(0, fieldBytes));
}

} // namespace

void PlayerNameCmd::Deserialize(std::span<const std::uint8_t> bytes)
{
    name = ReadTextField(ByteReader(bytes), 16, kNameFieldBytes);
}

void PlayerNameCmd::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    // The packet has the same size for every name: a short one is followed by the zeros from
    // AppendPacket, which mark its end for the reader.
    WriteTextField(writer, 16, kNameFieldBytes, name);
}

void PlayerNamePacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    slot = reader.I32(16);
    playerId = reader.U64(20);
    // The slot and the player id come first, so the name is at 28 here and at 16 in PlayerNameCmd.
    name = ReadTextField(reader, 28, kNameFieldBytes);
}

void PlayerNamePacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.I32(16, slot);
    writer.U64(20, playerId);
    WriteTextField(writer, 28, kNameFieldBytes, name);
}

void ChatCmd::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    scope = static_cast<ChatScope>(reader.U32(16));
    text = ReadTextField(reader, 20, kChatFieldBytes);
}

void ChatCmd::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    // The scope is sent as four bytes whatever type the enumeration has, which puts the text at
    // 20.
    writer.U32(16, static_cast<std::uint32_t>(scope));
    WriteTextField(writer, 20, kChatFieldBytes, text);
}

void ChatPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    slot = reader.I32(16);
    // The scope stays a plain number here, where ChatCmd turns it into a ChatScope. The slot in
    // front moves it and the text four bytes on from their places in ChatCmd.
    scope = reader.U32(20);
    text = ReadTextField(reader, 24, kChatFieldBytes);
}

void ChatPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.I32(16, slot);
    writer.U32(20, scope);
    WriteTextField(writer, 24, kChatFieldBytes, text);
}

void PlayerScorePacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    slot = reader.I32(16);
    // The score carries both the slot and the unit id, then four unsigned counts in the order
    // kills, deaths, assists, minions. All are four bytes wide, so a swapped pair would still read
    // without an error and show wrong numbers.
    unitId = reader.U32(20);
    kills = reader.U32(24);
    deaths = reader.U32(28);
    assists = reader.U32(32);
    minions = reader.U32(36);
}

void PlayerScorePacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.I32(16, slot);
    writer.U32(20, unitId);
    writer.U32(24, kills);
    writer.U32(28, deaths);
    writer.U32(32, assists);
    writer.U32(36, minions);
}

void TeamScorePacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    team = reader.I32(16);
    kills = reader.U32(20);
    towers = reader.U32(24);
}

void TeamScorePacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.I32(16, team);
    writer.U32(20, kills);
    writer.U32(24, towers);
}

void KillFeedPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    event = reader.U32(16);
    // Both slots and the team are signed, so they can hold negative values; the other fields are
    // unsigned.
    killerSlot = reader.I32(20);
    killerKind = reader.U32(24);
    victimSlot = reader.I32(28);
    victimTeam = reader.I32(32);
    multiKill = reader.U32(36);
    flags = reader.U32(40);
}

void KillFeedPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.U32(16, event);
    writer.I32(20, killerSlot);
    writer.U32(24, killerKind);
    writer.I32(28, victimSlot);
    writer.I32(32, victimTeam);
    writer.U32(36, multiKill);
    writer.U32(40, flags);
}

void PingCmd::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    // Only x and z are sent, so the receiver has to find any height by itself.
    x = reader.F32(16);
    z = reader.F32(20);
}

void PingCmd::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.F32(16, x);
    writer.F32(20, z);
}

void PingPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    // The slot at 16 moves x and z four bytes on from their places in PingCmd, so the two layouts
    // cannot be read as one another.
    slot = reader.I32(16);
    x = reader.F32(20);
    z = reader.F32(24);
}

void PingPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.I32(16, slot);
    writer.F32(20, x);
    writer.F32(24, z);
}

// ---- Match, client to server ------------------------------------------------------------

void MoveCommandPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    // The fields stand at the same offsets as in PingCmd; the type in the header is what tells the
    // two apart, so it must be known before Deserialize is chosen.
    x = reader.F32(16);
    z = reader.F32(20);
}

void MoveCommandPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.F32(16, x);
    writer.F32(20, z);
}

void CastCommandPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    slot = reader.I32(16);
    x = reader.F32(20);
    // Unlike a move or a ping, a cast also carries y, which puts z at 28.
    y = reader.F32(24);
    z = reader.F32(28);
}

void CastCommandPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.I32(16, slot);
    writer.F32(20, x);
    writer.F32(24, y);
    writer.F32(28, z);
}

void CastTargetCommandPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    slot = reader.I32(16);
    // The target id takes eight bytes, as in IdPacket, although the unit id in UnitStatePacket
    // takes four.
    targetId = reader.U64(20);
}

void CastTargetCommandPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    writer.I32(16, slot);
    writer.U64(20, targetId);
}

// ---- State stream and rejoin --------------------------------------------------------------

void FrameStepPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    step = ByteReader(bytes).U64(16);
}

void FrameStepPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    AppendPacket(bytes, type, kSize).U64(16, step);
}

void RejoinKeyPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    // The length comes from the array itself, so changing the size of secret changes what is read
    // here and written in Serialize; kSize has to be changed with it.
    const auto field = ByteReader(bytes).Bytes(16, secret.size());
    for (std::size_t i = 0; i < secret.size(); ++i)
        secret[i] = static_cast<std::uint8_t>(field[i]);
}

void RejoinKeyPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    ByteWriter writer = AppendPacket(bytes, type, kSize);
    // Every byte is written, zeros included: the secret is raw data of fixed length, not text that
    // ends at the first zero.
    for (std::size_t i = 0; i < secret.size(); ++i)
        writer.U8(16 + i, secret[i]);
}

void RejoinResultPacket::Deserialize(std::span<const std::uint8_t> bytes)
{
    // The result is kept as the plain number received, with no conversion to an enumeration here.
    result = ByteReader(bytes).U32(16);
}

void RejoinResultPacket::Serialize(std::vector<std::uint8_t>& bytes) const
{
    AppendPacket(bytes, type, kSize).U32(16, result);
}

} // namespace Dravo::Networking
