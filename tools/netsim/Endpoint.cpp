/*
 * Turns address text into IPv4 socket addresses and back, checking form, host, port and loopback
 * range in that order and stopping at the first failure with its message in error.
 */
#include "Endpoint.h"

#include <arpa/inet.h>

#include <charconv>

namespace Netsim {

bool IsLoopback(const sockaddr_in& address)
{
    return address.sin_family == AF_INET && (ntohl(address.sin_addr.s_addr) >> 24) == 127;
}

std::optional<sockaddr_in> ParseLoopbackEndpoint(const std::string& text, std::string& error)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        error = "<" + text + "> needs the form ADDRESS:PORT";
        return std::nullopt;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    const std::string host = text.substr(0, colon);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error = "<" + host + "> is not an IPv4 address";
        return std::nullopt;
    }
    unsigned port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, port);
    // Rejects an empty port, trailing text (80x), 0, and numbers too large for a port (70000) or
    // for unsigned.
    if (ec != std::errc() || end != last || first == last || port == 0 || port > 65535) {
        error = "<" + text.substr(colon + 1) + "> is not a port from 1 to 65535";
        return std::nullopt;
    }
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (!IsLoopback(address)) {
        error = "<" + host + "> lies outside 127.0.0.0/8: netsim relays on loopback only";
        return std::nullopt;
    }
    return address;
}

std::string ToString(const sockaddr_in& address)
{
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}

} // namespace Netsim
