// The server's ENet host: listens on one address and port, at most kMaxPeers connections
// (a few more than the ten players, so that a full server can still refuse politely).
#pragma once
#include <memory>
#include <string>

#include "ServerTransport.h"

namespace Dravo::Server {

class EnetTransport : public ServerTransport {
public:
    static constexpr int kMaxPeers = 16;
    static constexpr std::size_t kMaxPacketBytes = 4096; // larger client packets are dropped by ENet

    // Listens on `bindAddress` ("" = every address) and `port` (0 = any free port).
    // Throws std::runtime_error "failed to initialize enet", "failed to resolve bind address
    // <a>" or "failed to listen on port <p>".
    EnetTransport(const std::string& bindAddress, std::uint16_t port);
    ~EnetTransport() override;
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    // The port actually bound.
    std::uint16_t Port() const;

    void Service(std::vector<TransportEvent>& events, int waitMs) override;
    void Send(std::uint64_t peer, std::span<const std::uint8_t> bytes) override;
    void SendUnreliable(std::uint64_t peer, std::span<const std::uint8_t> bytes) override;
    void Disconnect(std::uint64_t peer) override;
    void Flush() override;

private:
    struct Host; // the ENet host and its peers, in the .cpp
    std::unique_ptr<Host> host_;
};

} // namespace Dravo::Server
