// A LAN-discovery stand-in for client tests: a UDP socket on a free port of 127.0.0.1 that
// waits for one query and answers it with whatever datagrams the test gives. Loopback only.
#pragma once
#include "net/LanDiscovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Dravo::Testing {

class LanResponder {
public:
    using Bytes = std::vector<std::uint8_t>;

    LanResponder()
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error("LAN responder: cannot bind 127.0.0.1");
        socklen_t size = sizeof local;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size);
        port = ntohs(local.sin_port);
    }
    ~LanResponder() { ::close(socket_); }
    LanResponder(const LanResponder&) = delete;
    LanResponder& operator=(const LanResponder&) = delete;

    // "127.0.0.1:<port>", for VANTREL_LAN_QUERY.
    std::string Target() const { return "127.0.0.1:" + std::to_string(port); }

    // The nonce of the next valid query within `timeoutMs`; nullopt when none comes. The
    // query's sender is remembered for Send.
    std::optional<std::uint32_t> WaitForQuery(int timeoutMs)
    {
        pollfd p{socket_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return std::nullopt;
        std::uint8_t buffer[256];
        socklen_t size = sizeof client_;
        const ssize_t n = ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&client_), &size);
        if (n < 0)
            return std::nullopt;
        return Networking::DecodeLanQuery(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
    }

    // Sends `bytes` as one datagram to the last query's sender.
    void Send(std::span<const std::uint8_t> bytes)
    {
        ::sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&client_), sizeof client_);
    }

    std::uint16_t port = 0;

private:
    int socket_ = -1;
    sockaddr_in client_{};
};

} // namespace Dravo::Testing
