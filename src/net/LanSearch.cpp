// LAN search over a POSIX UDP socket: queries out, replies in, never blocking.
#include "net/LanSearch.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>

namespace Dravo {

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr int kMaxRepliesPerPoll = 64; // a flood of datagrams cannot hold up a frame

std::int64_t SteadyMs()
{
    using namespace std::chrono;
    // The steady clock is not moved by changes to the system time, so the difference of two
    // readings cannot go negative. Only differences mean anything, not the value itself.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<LanTarget> ParseTarget(std::string_view entry)
{
    LanTarget target;
    std::string_view host = entry;
    if (const std::size_t colon = entry.find(':'); colon != std::string_view::npos) {
        host = entry.substr(0, colon);
        const std::string_view port = entry.substr(colon + 1);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The whole text after the colon must be a number. "7000x" stops at the x and fails the
        // end test, an empty port or "-1" is a conversion error, and 0 and 65536 fail the range
        // test.
        if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return std::nullopt;
        target.port = static_cast<std::uint16_t>(value);
    }
    in_addr address{};
    if (host.size() > 15 || inet_pton(AF_INET, std::string(host).c_str(), &address) != 1)
        return std::nullopt;
    target.address = ntohl(address.s_addr);
    return target;
}

std::string Dotted(std::uint32_t address)
{
    in_addr in{};
    in.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

sockaddr_in ToSockaddr(const LanTarget& target)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(target.address);
    to.sin_port = htons(target.port);
    return to;
}

std::uint32_t FreshNonce()
{
    std::random_device device;
    return device();
}

} // namespace

std::vector<LanTarget> ParseLanTargets(std::string_view list)
{
    std::vector<LanTarget> targets;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view entry = Trim(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (entry.empty())
            continue;
        if (std::optional<LanTarget> target = ParseTarget(entry))
            targets.push_back(*target);
        else
            std::cerr << "LAN search: ignoring <" << entry << ">: not an IPv4 address with an optional port\n";
    }
    return targets;
}

std::vector<LanTarget> DefaultLanTargets()
{
    if (const char* list = std::getenv("VANTREL_LAN_QUERY"))
        return ParseLanTargets(list);

    std::vector<LanTarget> targets;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
            const unsigned flags = i->ifa_flags;
            // ifa_addr may be null for an interface without an address, so it is tested before its
            // family is read. On Linux ifa_broadaddr shares its storage with the peer address of a
            // point-to-point link, so only IFF_BROADCAST tells that it really is a broadcast
            // address.
            if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || i->ifa_broadaddr == nullptr ||
                !(flags & IFF_UP) || !(flags & IFF_BROADCAST) || (flags & IFF_LOOPBACK))
                continue;
            LanTarget target;
            target.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
            // Two interfaces or two addresses on the same network share one broadcast address,
            // which should get one query.
            if (std::find(targets.begin(), targets.end(), target) == targets.end())
                targets.push_back(target);
        }
        freeifaddrs(interfaces);
    }
    if (targets.empty())
        targets.push_back({INADDR_BROADCAST, Networking::kLanDiscoveryPort});
    targets.push_back({kLoopback, Networking::kLanDiscoveryPort});
    return targets;
}

LanSearch::~LanSearch()
{
    if (socket_ >= 0)
        close(socket_);
}

bool LanSearch::Start(const std::vector<LanTarget>& targets)
{
    // The list, the nonce and the start time are renewed before the socket is opened, so a Start
    // that returns false has also dropped the old servers and restarted ElapsedMs.
    servers_.clear();
    nonce_ = FreshNonce();
    sentMs_ = SteadyMs();
    // A later Start reuses the socket, whose queue may still hold replies to the previous query;
    // the new nonce makes Poll drop them.
    if (socket_ < 0) {
        socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket_ < 0) {
            std::cerr << "LAN search: socket failed: " << std::strerror(errno) << '\n';
            return false;
        }
        const int on = 1; // queries may go to a broadcast address
        // Without this option the system refuses a sendto to a broadcast address.
        setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
    const Networking::LanRecord query = Networking::EncodeLanQuery(nonce_);
    for (const LanTarget& target : targets) {
        const sockaddr_in to = ToSockaddr(target);
        // A failed send does not end the loop, so Start returns true even when no target could be
        // reached.
        if (sendto(socket_, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
            std::cerr << "LAN search: query to " << Dotted(target.address) << ':' << target.port
                      << " failed: " << std::strerror(errno) << '\n';
        }
    }
    return true;
}

bool LanSearch::Poll()
{
    if (socket_ < 0)
        return false;
    bool changed = false;
    // One byte more than a record, so that a longer datagram is seen as too long (MSG_TRUNC
    // reports its full size) instead of being read as its first 52 bytes.
    std::uint8_t buffer[Networking::kLanRecordSize + 1];
    // The limit counts datagrams received, not servers added: dropped replies and interrupted
    // calls use up a turn too. What is left in the queue waits for the next Poll.
    for (int k = 0; k < kMaxRepliesPerPoll; ++k) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = recvfrom(socket_, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                                      &fromSize);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            break; // EAGAIN: nothing more has arrived (other errors: try again next frame)
        }
        // With MSG_TRUNC size can exceed the buffer, so this test must come before the span over
        // the buffer is built. Datagrams shorter than a record pass here and are refused by
        // DecodeLanReply.
        if (from.sin_family != AF_INET || static_cast<std::size_t>(size) > Networking::kLanRecordSize)
            continue;
        std::optional<Networking::LanServerInfo> info =
            Networking::DecodeLanReply(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(size)));
        if (!info || info->nonce != nonce_ || servers_.size() >= kMaxServers)
            continue;
        const bool known = std::any_of(servers_.begin(), servers_.end(),
                                       [&](const LanServer& s) { return s.serverId == info->serverId; });
        if (known)
            continue;
        LanServer server;
        // The address is taken from the datagram's sender, as the record carries only the game
        // port.
        server.address = Dotted(ntohl(from.sin_addr.s_addr));
        server.gamePort = info->gamePort;
        server.name = info->name.empty() ? server.address : info->name;
        server.players = info->players;
        server.maxPlayers = info->maxPlayers;
        server.state = info->state;
        // The time is taken when the reply is read, so it includes its wait in the socket's queue
        // until this Poll.
        server.roundTripMs = SteadyMs() - sentMs_;
        server.serverId = info->serverId;
        servers_.push_back(std::move(server));
        changed = true;
    }
    return changed;
}

std::optional<std::int64_t> LanSearch::ElapsedMs() const
{
    if (sentMs_ < 0)
        return std::nullopt;
    return SteadyMs() - sentMs_;
}

} // namespace Dravo
