// Encoding and checks of the LAN discovery records.
#include "net/LanDiscovery.h"

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

namespace Dravo::Networking {

namespace {

// Magic and version at 0 and 4, and the exact record size: the first checks of both records.
bool HasHeader(const ByteReader& reader, std::uint32_t magic)
{
    // The size is compared first and && stops at the first mismatch, so the two reads run only on
    // a record of exactly 52 bytes; an empty or short datagram is refused before any of its bytes
    // are read.
    return reader.Size() == kLanRecordSize && reader.U32(0) == magic && reader.U16(4) == kLanVersion;
}

} // namespace

LanRecord EncodeLanQuery(std::uint32_t nonce)
{
    // The braces zero all 52 bytes, so bytes 6 and 7 and everything from 12 on go out as zeros
    // without being written.
    LanRecord record{};
    ByteWriter writer{std::span<std::uint8_t>(record)};
    writer.U32(0, kLanQueryMagic);
    writer.U16(4, kLanVersion);
    writer.U32(8, nonce);
    return record;
}

std::optional<std::uint32_t> DecodeLanQuery(std::span<const std::uint8_t> bytes)
{
    const ByteReader reader(bytes);
    if (!HasHeader(reader, kLanQueryMagic))
        return std::nullopt;
    return reader.U32(8);
}

LanRecord EncodeLanReply(const LanServerInfo& info)
{
    LanRecord record{};
    ByteWriter writer{std::span<std::uint8_t>(record)};
    writer.U32(0, kLanReplyMagic);
    writer.U16(4, kLanVersion);
    writer.U16(6, info.gamePort);
    writer.U32(8, info.nonce);
    writer.U32(12, info.serverId);
    writer.U8(16, info.players);
    writer.U8(17, info.maxPlayers);
    writer.U8(18, static_cast<std::uint8_t>(info.state));
    // The name is written in place, byte by byte, so that answering allocates nothing.
    std::size_t length = 0;
    for (char c : info.name) {
        if (length == kLanNameBytes || c == '\0')
            break;
        const auto byte = static_cast<std::uint8_t>(c);
        writer.U8(20 + length++, byte >= 0x20 && byte <= 0x7E ? byte : std::uint8_t('?'));
    }
    return record;
}

std::optional<LanServerInfo> DecodeLanReply(std::span<const std::uint8_t> bytes)
{
    const ByteReader reader(bytes);
    if (!HasHeader(reader, kLanReplyMagic))
        return std::nullopt;
    LanServerInfo info;
    info.gamePort = reader.U16(6);
    info.nonce = reader.U32(8);
    info.serverId = reader.U32(12);
    info.players = reader.U8(16);
    info.maxPlayers = reader.U8(17);
    const std::uint8_t state = reader.U8(18);
    // The state is compared as a raw byte before the cast below, so info.state only ever holds
    // Lobby or Match.
    if (info.gamePort == 0 || info.players > info.maxPlayers || state > std::uint8_t(LanGameState::Match))
        return std::nullopt;
    info.state = static_cast<LanGameState>(state);
    info.name = SanitizeLanName(reader.Text(20, kLanNameBytes));
    return info;
}

std::string SanitizeLanName(std::string_view name)
{
    name = name.substr(0, name.find('\0'));
    // The cut comes before the trim, so leading spaces use up the limit: 4 spaces and 30 letters
    // leave 28 letters.
    name = name.substr(0, kLanNameBytes);
    std::string clean;
    clean.reserve(name.size());
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        clean.push_back(byte >= 0x20 && byte <= 0x7E ? c : '?');
    }
    const std::size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // For "  ab " first is 2 and the last non-space is 3, so 3 - 2 + 1 = 2 characters are kept.
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

} // namespace Dravo::Networking
