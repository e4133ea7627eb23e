// What LAN discovery needs from the network: single datagrams in and out, without waiting.
// A UDP socket implements it (UdpDiscovery); tests use a fake, so the session layer's answers
// are tested without sockets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Dravo::Server {

// Where a datagram came from, to answer it; opaque to the session layer.
struct DiscoveryPeer {
    std::uint32_t address = 0; // IPv4, host byte order
    std::uint16_t port = 0;
};

class DiscoveryTransport {
public:
    virtual ~DiscoveryTransport() = default;
    // Copies the next pending datagram into `buffer` (cut at its size) and returns the
    // datagram's full size, or nullopt at once when none is pending.
    virtual std::optional<std::size_t> Receive(std::span<std::uint8_t> buffer, DiscoveryPeer& from) = 0;
    // Sends one datagram to `to`; failures are dropped (discovery is best effort).
    virtual void Send(const DiscoveryPeer& to, std::span<const std::uint8_t> bytes) = 0;
};

} // namespace Dravo::Server
