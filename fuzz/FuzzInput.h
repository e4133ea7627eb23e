// The layouts of the packet targets' inputs, read by the targets and written by the seed
// writer, and the quiet streams the targets hand to code that logs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <span>
#include <vector>

namespace Dravo::Fuzz {

using Bytes = std::vector<std::uint8_t>;

// ---- Server to client ---------------------------------------------------------------------
// A run of records: a 2-byte little-endian length, then that many bytes of one packet (the last
// record takes what is left when the input ends first). Length 0 carries no packet: one client
// frame passes and the match updates.

constexpr float kClientFrameMs = 16.0f;

// Calls packet(bytes) for each packet record and frame() for each frame record, in order.
template <class Packet, class Frame>
void ReadClientRecords(std::span<const std::uint8_t> input, Packet&& packet, Frame&& frame)
{
    std::size_t at = 0;
    while (input.size() - at >= 2) {
        const std::size_t length = input[at] | std::size_t{input[at + 1]} << 8;
        at += 2;
        if (length == 0) {
            frame();
            continue;
        }
        const std::size_t take = length < input.size() - at ? length : input.size() - at;
        packet(Bytes(input.begin() + static_cast<std::ptrdiff_t>(at),
                     input.begin() + static_cast<std::ptrdiff_t>(at + take)));
        at += take;
    }
}

inline void AppendClientPacket(Bytes& input, const Bytes& packet)
{
    input.push_back(static_cast<std::uint8_t>(packet.size()));
    input.push_back(static_cast<std::uint8_t>(packet.size() >> 8));
    input.insert(input.end(), packet.begin(), packet.end());
}

inline void AppendClientFrame(Bytes& input)
{
    input.push_back(0);
    input.push_back(0);
}

// ---- Client to server ---------------------------------------------------------------------
// A run of records, each an op byte: bits 6-7 the kind, bits 0-2 which connected peer (in
// connection order, counted round). A Receive has a length byte and that many packet bytes
// after it (cut short at the end of the input). A Step lets 1/60 s pass and the server poll.

enum class ServerOp : std::uint8_t { Receive = 0, Step = 1, Disconnect = 2, Connect = 3 };

struct ServerRecord {
    ServerOp op = ServerOp::Receive;
    std::size_t peer = 0; // 0..7, an index into the connected peers
    Bytes bytes;          // Receive only
};

template <class Handle> void ReadServerRecords(std::span<const std::uint8_t> input, Handle&& handle)
{
    std::size_t at = 0;
    while (at < input.size()) {
        ServerRecord record;
        record.op = static_cast<ServerOp>(input[at] >> 6);
        record.peer = input[at] & 7u;
        ++at;
        if (record.op == ServerOp::Receive) {
            if (at == input.size())
                return;
            const std::size_t length = input[at++];
            const std::size_t take = length < input.size() - at ? length : input.size() - at;
            record.bytes.assign(input.begin() + static_cast<std::ptrdiff_t>(at),
                                input.begin() + static_cast<std::ptrdiff_t>(at + take));
            at += take;
        }
        handle(record);
    }
}

inline void AppendServerRecord(Bytes& input, ServerOp op, std::size_t peer, const Bytes& packet = {})
{
    input.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(op) << 6 | (peer & 7u)));
    if (op == ServerOp::Receive) {
        input.push_back(static_cast<std::uint8_t>(packet.size()));
        input.insert(input.end(), packet.begin(), packet.end());
    }
}

// ---- Output -------------------------------------------------------------------------------

// A stream that drops everything written to it, without formatting it.
inline std::ostream& NullStream()
{
    static std::ostream null(nullptr);
    return null;
}

// Standard output and std::cerr say nothing from here on: the code under test logs each load
// and each dropped message, which would cost more than the work itself. libFuzzer and the
// sanitizers write their reports to standard error, which stays open.
inline void SilenceOutput()
{
    std::freopen("/dev/null", "w", stdout);
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
}

} // namespace Dravo::Fuzz
