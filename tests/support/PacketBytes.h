// Packets as bytes for tests: the type of a serialized packet, a packet read back from bytes,
// and bytes sent unchanged through anything that takes a packet object.
#pragma once
#include "common/ByteReader.h"
#include "net/Packets.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Dravo::Testing {

using Bytes = std::vector<std::uint8_t>;

// The packet type in the first four bytes (little-endian); 0 when fewer than four are there.
inline std::uint32_t TypeOf(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 4 ? ByteReader(bytes).U32(0) : 0;
}

template <class P> P Read(std::span<const std::uint8_t> bytes)
{
    P packet;
    packet.Deserialize(bytes);
    return packet;
}

template <class P> Bytes BytesOf(const P& packet)
{
    Bytes bytes;
    packet.Serialize(bytes);
    return bytes;
}

// Sends `bytes` as they are, whatever they hold: for messages a test builds by hand.
class RawPacket : public Networking::BasePacket {
public:
    explicit RawPacket(Bytes bytes) : BasePacket(TypeOf(bytes)), bytes_(std::move(bytes)) {}
    void Deserialize(std::span<const std::uint8_t>) override {}
    void Serialize(std::vector<std::uint8_t>& to) const override { to.insert(to.end(), bytes_.begin(), bytes_.end()); }

private:
    Bytes bytes_;
};

} // namespace Dravo::Testing
