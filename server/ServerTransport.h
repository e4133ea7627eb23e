// What the session layer needs from the network: connections and whole packets from each
// peer, reliable sends on channel 0 and unreliable ones on channel 1 (the state stream). ENet
// implements it (EnetTransport); nothing here names it.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace Dravo::Server {

struct TransportEvent {
    enum class Kind { Connect, Disconnect, Receive };
    Kind kind = Kind::Receive;
    std::uint64_t peer = 0;           // stable id of the connection, never 0
    std::vector<std::uint8_t> bytes;  // the packet of a Receive
};

class ServerTransport {
public:
    virtual ~ServerTransport() = default;
    // Appends every pending event to `events`, waiting up to `waitMs` for the first one.
    virtual void Service(std::vector<TransportEvent>& events, int waitMs) = 0;
    // Queues `bytes` reliably on channel 0 for `peer`; unknown peers are ignored.
    virtual void Send(std::uint64_t peer, std::span<const std::uint8_t> bytes) = 0;
    // Queues `bytes` unreliably on channel 1 for `peer`: sequenced, an older packet that comes
    // after a newer one is dropped, a lost one is not sent again. Unknown peers are ignored.
    virtual void SendUnreliable(std::uint64_t peer, std::span<const std::uint8_t> bytes) = 0;
    // Ends the connection once what is queued for it has left.
    virtual void Disconnect(std::uint64_t peer) = 0;
    // Sends what is queued now.
    virtual void Flush() = 0;
};

} // namespace Dravo::Server
