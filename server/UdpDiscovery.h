// The server's LAN discovery socket: one non-blocking IPv4 UDP socket on the game's bind
// address (every address: broadcasts reach it too) and the discovery port.
#pragma once
#include <string>

#include "DiscoveryTransport.h"

namespace Dravo::Server {

class UdpDiscovery : public DiscoveryTransport {
public:
    // Binds `bindAddress` ("" = every address; a name is resolved to its first IPv4 address)
    // and `port` (0 = any free port). Throws std::runtime_error "failed to resolve discovery
    // address <a>" or "failed to open discovery port <p>: <reason>".
    UdpDiscovery(const std::string& bindAddress, std::uint16_t port);
    ~UdpDiscovery() override;
    UdpDiscovery(const UdpDiscovery&) = delete;
    UdpDiscovery& operator=(const UdpDiscovery&) = delete;

    // The port actually bound.
    std::uint16_t Port() const { return port_; }

    std::optional<std::size_t> Receive(std::span<std::uint8_t> buffer, DiscoveryPeer& from) override;
    void Send(const DiscoveryPeer& to, std::span<const std::uint8_t> bytes) override;

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace Dravo::Server
