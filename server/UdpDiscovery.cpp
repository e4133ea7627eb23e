// The one server file calling the POSIX socket API (for LAN discovery; the game runs on ENet).
#include "UdpDiscovery.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Dravo::Server {

namespace {

// The IPv4 address `name` stands for, in network byte order; "" is every address.
in_addr_t Resolve(const std::string& name)
{
    if (name.empty())
        return htonl(INADDR_ANY);
    addrinfo hints{};
    // Asking for IPv4 results only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        throw std::runtime_error("failed to resolve discovery address <" + name + ">");
    // The address is copied out first because freeaddrinfo releases the whole list.
    const in_addr_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

} // namespace

// The name is resolved before the socket is opened, so a failure there leaves no descriptor
// behind. The destructor does not run when a constructor throws, so the bind failure path closes
// the socket itself.
UdpDiscovery::UdpDiscovery(const std::string& bindAddress, std::uint16_t port)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = Resolve(bindAddress);
    local.sin_port = htons(port);
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0 || bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Read before close, which may change errno.
        const std::string reason = std::strerror(errno);
        if (socket_ >= 0)
            close(socket_);
        throw std::runtime_error("failed to open discovery port <" + std::to_string(port) + ">: " + reason);
    }
    // With port 0 the system picks the port at bind, so the number is read back from the socket.
    socklen_t size = sizeof local;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size);
    port_ = ntohs(local.sin_port);
}

UdpDiscovery::~UdpDiscovery()
{
    close(socket_);
}

// Takes one datagram without waiting. An empty queue and a failed read both give nullopt and leave
// `from` untouched. The result can exceed the buffer: 1500 bytes read into 512 return 1500 with
// only 512 stored, so compare the two before using the data.
std::optional<std::size_t> UdpDiscovery::Receive(std::span<std::uint8_t> buffer, DiscoveryPeer& from)
{
    sockaddr_in source{};
    socklen_t sourceSize = sizeof source;
    ssize_t size = -1;
    do {
        // MSG_TRUNC: the datagram's full size, even when it was longer than the buffer.
        size = recvfrom(socket_, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&source),
                        &sourceSize);
    } while (size < 0 && errno == EINTR);
    if (size < 0)
        return std::nullopt;
    // Peers are held in host byte order; Send converts back, so this one can be answered as it is.
    from.address = ntohl(source.sin_addr.s_addr);
    from.port = ntohs(source.sin_port);
    return static_cast<std::size_t>(size);
}

void UdpDiscovery::Send(const DiscoveryPeer& to, std::span<const std::uint8_t> bytes)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(to.address);
    target.sin_port = htons(to.port);
    sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
}

} // namespace Dravo::Server
