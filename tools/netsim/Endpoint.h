// Addresses netsim may use: IPv4 "a.b.c.d:port" inside 127.0.0.0/8, nothing else.
#pragma once
#include <netinet/in.h>

#include <optional>
#include <string>

namespace Netsim {

// True for an address in 127.0.0.0/8 (network byte order in, as sockaddr_in holds it).
bool IsLoopback(const sockaddr_in& address);

// The address of `text` ("127.0.0.2:23119"); nullopt with `error` set when it is not a dotted
// IPv4 address with a port 1..65535, or lies outside 127.0.0.0/8.
std::optional<sockaddr_in> ParseLoopbackEndpoint(const std::string& text, std::string& error);

// "127.0.0.2:23119"
std::string ToString(const sockaddr_in& address);

} // namespace Netsim
