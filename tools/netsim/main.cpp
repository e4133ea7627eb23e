// netsim: a UDP relay between clients and a server on loopback that drops, delays, jitters,
// duplicates and reorders datagrams, each direction on its own seeded link.
//   netsim --listen 127.0.0.2:23119 --server 127.0.0.1:23119 [--loss P] [--delay MS]
//          [--jitter MS] [--duplicate P] [--reorder P] [--seed N] [--seconds N]
// Each client address gets its own upstream socket, so the server's replies find their way
// back. Both addresses must lie in 127.0.0.0/8. Runs until --seconds have passed (default
// 300), SIGINT or SIGTERM, then prints one line of counts per direction and exits.
#include "Endpoint.h"
#include "Link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <queue>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Netsim::Link;
using Netsim::LinkSetup;

constexpr const char* kUsage =
    "usage: netsim --listen ADDRESS:PORT --server ADDRESS:PORT [options]\n"
    "  --loss P         drop this share of datagrams, 0-1 (default 0)\n"
    "  --delay MS       hold each datagram this long (default 0)\n"
    "  --jitter MS      plus or minus up to this much, uniformly (default 0)\n"
    "  --duplicate P    send this share twice (default 0)\n"
    "  --reorder P      hold this share back past the next ones (default 0)\n"
    "  --seed N         seed of the decisions (default 1)\n"
    "  --seconds N      exit after N seconds, 1-3600 (default 300)\n"
    "Each rate and delay applies to each direction. Addresses must lie in 127.0.0.0/8.\n";

// Each client address costs a descriptor and a poll entry for the rest of the run, since entries
// are not removed before the relay is destroyed.
constexpr size_t kMaxClients = 64; // client addresses given an upstream socket; more are dropped
// Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut short on
// receipt.
constexpr size_t kMaxDatagram = 65536;

// Written by the signal handler and read by the relay loop; volatile sig_atomic_t is a type a
// handler may assign to.
volatile std::sig_atomic_t gStop = 0;

void RequestStop(int)
{
    gStop = 1;
}

// Receipt times, due times and the end of the run are all measured on this clock. It is monotonic,
// so setting the system time neither releases nor delays waiting copies.
int64_t SteadyUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Options {
    sockaddr_in listen{};
    sockaddr_in server{};
    LinkSetup link;
    uint32_t seed = 1;
    double seconds = 300;
};

// Formats range limits for error messages without trailing zeros: 10000 stays 10000, and
// 4294967295 is shortened to 4.29497e+09.
std::string Format(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The whole text must be a number within low and high, both included. Empty text, 5ms and +5 fail
// in from_chars or at the end check; nan and inf parse but fail the range comparison.
bool ParseNumber(const std::string& text, double low, double high, double& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// Reads name and value pairs. A repeated option overwrites the earlier one, and the first problem
// ends parsing with its message in error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    Options options;
    bool haveListen = false, haveServer = false;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& name = args[k];
        if (k + 1 >= args.size()) {
            error = "option <" + name + "> needs a value";
            return std::nullopt;
        }
        // Advances past the value, so whatever follows a name is taken as its value even if it
        // looks like an option.
        const std::string& text = args[++k];
        double value = 0;
        auto number = [&](double low, double high) {
            if (ParseNumber(text, low, high, value))
                return true;
            error = "option <" + name + "> needs a number from " + Format(low) + " to " + Format(high) +
                    ", not <" + text + ">";
            return false;
        };
        if (name == "--listen" || name == "--server") {
            const auto address = Netsim::ParseLoopbackEndpoint(text, error);
            if (!address) {
                error = name + " " + error;
                return std::nullopt;
            }
            (name == "--listen" ? options.listen : options.server) = *address;
            (name == "--listen" ? haveListen : haveServer) = true;
        } else if (name == "--loss" || name == "--duplicate" || name == "--reorder") {
            if (!number(0, 1))
                return std::nullopt;
            (name == "--loss" ? options.link.loss : name == "--duplicate" ? options.link.duplicate
                                                                          : options.link.reorder) = value;
        } else if (name == "--delay" || name == "--jitter") {
            // The delays are whole milliseconds: a fraction is accepted and cut off, so 2.7
            // becomes 2.
            if (!number(0, 10'000))
                return std::nullopt;
            (name == "--delay" ? options.link.delayMs : options.link.jitterMs) = static_cast<int>(value);
        } else if (name == "--seed") {
            if (!number(0, 4294967295.0))
                return std::nullopt;
            options.seed = static_cast<uint32_t>(value);
        } else if (name == "--seconds") {
            if (!number(1, 3600))
                return std::nullopt;
            options.seconds = value;
        } else {
            error = "unknown option <" + name + ">";
            return std::nullopt;
        }
    }
    if (!haveListen || !haveServer) {
        error = "both --listen and --server are needed";
        return std::nullopt;
    }
    return options;
}

// A non-blocking UDP socket bound to `address`; throws naming the address on failure.
int BoundSocket(const sockaddr_in& address)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("failed to create a socket: ") + std::strerror(errno));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may change errno, so the code from bind is kept for the message.
        const int code = errno;
        close(fd);
        throw std::runtime_error("failed to bind " + Netsim::ToString(address) + ": " + std::strerror(code));
    }
    return fd;
}

// Totals for one direction. Here in counts datagrams and out counts copies sent: 100 in with 10
// dropped and 5 duplicated makes 95 out, once every copy has fallen due and been sent without
// error.
struct Counts {
    uint64_t in = 0, out = 0, dropped = 0, duplicated = 0;
};

// A copy waiting for its time, with the socket it leaves by and where it goes.
struct Pending {
    int64_t atUs;
    uint64_t order; // ties keep the order of scheduling
    int fd;
    sockaddr_in to;
    std::vector<char> bytes;
    // Points at the relay's own up or down member, so a copy is credited to its direction when it
    // is sent, not when it is scheduled.
    Counts* counts;
    // With std::greater this puts the earliest copy on top of the queue. Of two copies due at the
    // same microsecond with orders 4 and 5, 4 leaves first.
    bool operator>(const Pending& other) const
    {
        return atUs != other.atUs ? atUs > other.atUs : order > other.order;
    }
};

// Receives on one listening socket and on one upstream socket per client, passes each datagram
// through its direction's link, and keeps the resulting copies in a queue by due time. Everything
// runs on one thread, so the maps, counts and queue need no locks. The object owns all its
// sockets.
class Relay {
public:
    explicit Relay(const Options& options)
        : options(options),
          upLink(options.link, options.seed),
          downLink(options.link, options.seed ^ 0x9e3779b9u),
          listenFd(BoundSocket(options.listen))
    {
    }
    ~Relay()
    {
        close(listenFd);
        for (const auto& [key, fd] : upstream)
            close(fd);
    }

    // Each round sends what is due, then sleeps until the next copy, the end of the run or
    // incoming data. Copies not yet due when the loop ends are discarded.
    void Run()
    {
        const int64_t endUs = SteadyUs() + static_cast<int64_t>(options.seconds * 1e6);
        std::vector<char> buffer(kMaxDatagram);
        while (!gStop) {
            const int64_t now = SteadyUs();
            if (now >= endUs)
                break;
            // Sending first leaves only copies due later than now in the queue, so the wait
            // computed below is above zero.
            SendDue(now);
            int64_t waitUs = endUs - now;
            if (!pending.empty())
                waitUs = std::min(waitUs, pending.top().atUs - now);
            // Rounded up: 300 µs waits 1 ms, where rounding down would give 0 and spin until the
            // copy is due. The 100 ms cap bounds how long a stop signal goes unnoticed if it
            // arrives just before poll.
            const int waitMs = static_cast<int>(std::clamp<int64_t>((waitUs + 999) / 1000, 0, 100));

            // Rebuilt every round because FromClients may add sockets. The entries of clients run
            // parallel to fds, one behind it, as the listening socket takes index 0.
            std::vector<pollfd> fds{{listenFd, POLLIN, 0}};
            std::vector<sockaddr_in> clients;
            for (const auto& [key, fd] : upstream) {
                fds.push_back({fd, POLLIN, 0});
                clients.push_back(clientOf.at(fd));
            }
            if (poll(fds.data(), fds.size(), waitMs) <= 0)
                continue; // timeout, or a signal: the loop checks both
            // New upstream sockets opened here are not in fds yet; they are polled from the next
            // round on.
            if (fds[0].revents & POLLIN)
                FromClients(buffer);
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents & POLLIN)
                    FromServer(fds[i].fd, clients[i - 1], buffer);
        }
    }

    std::string Summary() const
    {
        auto line = [](const char* name, const Counts& c) {
            return std::string(name) + " " + std::to_string(c.in) + " in, " + std::to_string(c.out) + " out, " +
                   std::to_string(c.dropped) + " dropped, " + std::to_string(c.duplicated) + " duplicated";
        };
        return "netsim: " + line("client->server", up) + "; " + line("server->client", down);
    }

private:
    // Packs the 32-bit address and 16-bit port into 48 bits, so two different clients cannot share
    // a key. Byte order does not matter, as keys are only compared with each other.
    static uint64_t KeyOf(const sockaddr_in& a) { return uint64_t(a.sin_addr.s_addr) << 16 | a.sin_port; }

    // The socket that carries this client's datagrams to the server; -1 past kMaxClients.
    int UpstreamFor(const sockaddr_in& client)
    {
        if (const auto found = upstream.find(KeyOf(client)); found != upstream.end())
            return found->second;
        if (upstream.size() >= kMaxClients)
            return -1;
        // Same local address as the listener, but port 0 lets the system choose a free one. The
        // server therefore sees a distinct source port for each client.
        sockaddr_in local = options.listen;
        local.sin_port = 0;
        const int fd = BoundSocket(local);
        // Connecting fixes the peer: the socket then receives only from the server, and SendDue
        // can use send without an address.
        if (connect(fd, reinterpret_cast<const sockaddr*>(&options.server), sizeof options.server) != 0) {
            close(fd);
            return -1;
        }
        // Both maps are filled together, and only after the connect succeeded; Run looks up every
        // upstream socket in clientOf and relies on finding it.
        upstream[KeyOf(client)] = fd;
        clientOf[fd] = client;
        return fd;
    }

    void FromClients(std::vector<char>& buffer)
    {
        // Drains the socket until a receive fails, normally because nothing is left. An empty
        // datagram returns 0 and is relayed like the others.
        for (;;) {
            sockaddr_in from{};
            // Set anew for each datagram, because recvfrom overwrites it with the length of the
            // address it stored.
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(listenFd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                       &length);
            if (n < 0)
                return;
            if (!Netsim::IsLoopback(from))
                continue;
            // A datagram refused here does not reach Enqueue, so it appears neither as in nor as
            // dropped in the summary.
            const int fd = UpstreamFor(from);
            if (fd >= 0)
                Enqueue(upLink, up, fd, options.server, buffer.data(), size_t(n));
        }
    }

    // Replies leave by the listening socket, so the client sees them come from the address it sent
    // to.
    void FromServer(int fd, const sockaddr_in& client, std::vector<char>& buffer)
    {
        for (;;) {
            const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return;
                continue; // an error from an earlier send (no server yet): read on
            }
            Enqueue(downLink, down, listenFd, client, buffer.data(), size_t(n));
        }
    }

    // Asks the link once per datagram, so the nth datagram of a direction gets the nth decision of
    // that seed. The bytes are copied for each due time, since the caller reuses its buffer for
    // the next receive.
    void Enqueue(Link& link, Counts& counts, int fd, const sockaddr_in& to, const char* data, size_t size)
    {
        ++counts.in;
        const std::vector<int64_t> times = link.Schedule(SteadyUs());
        counts.dropped += times.empty();
        counts.duplicated += times.size() > 1;
        for (int64_t at : times)
            pending.push({at, nextOrder++, fd, to, std::vector<char>(data, data + size), &counts});
    }

    void SendDue(int64_t now)
    {
        while (!pending.empty() && pending.top().atUs <= now) {
            // The reference is valid only until the pop below, so everything needed from the copy
            // is used before it.
            const Pending& p = pending.top();
            // Every target came from the checked --server or from a loopback sender; checked again
            // here, the one place datagrams leave.
            if (Netsim::IsLoopback(p.to)) {
                // The listening socket serves all clients and has no fixed peer, so it needs the
                // target address; upstream sockets are connected.
                const ssize_t n = p.fd == listenFd
                                      ? sendto(p.fd, p.bytes.data(), p.bytes.size(), 0,
                                               reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to)
                                      : send(p.fd, p.bytes.data(), p.bytes.size(), 0);
                p.counts->out += n >= 0;
            }
            pending.pop();
        }
    }

    Options options;
    // One generator per direction, so traffic one way does not change the decisions for the other.
    // The downstream seed is derived from --seed by XOR, which keeps the two different: seed 1
    // gives 1 and 0x9e3779b8.
    Link upLink, downLink;
    Counts up, down;
    int listenFd;
    std::map<uint64_t, int> upstream;      // client address -> its socket to the server
    std::map<int, sockaddr_in> clientOf;   // and back
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;
    uint64_t nextOrder = 0;
};

} // namespace

int main(int argc, char** argv)
{
    std::cout << std::unitbuf; // tests read the lines while it runs
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::cout << kUsage;
        return 0;
    }
    std::string error;
    const std::optional<Options> options = ParseOptions(args, error);
    if (!options) {
        std::cerr << "netsim: " << error << '\n' << kUsage;
        return 2;
    }
    // Installed before the relay starts, so a signal during setup also leads to a normal end with
    // the summary printed.
    struct sigaction action{};
    action.sa_handler = RequestStop; // no SA_RESTART: poll returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    try {
        // Binds the listening socket, so the line that follows is printed only once clients can
        // send to it.
        Relay relay(*options);
        std::cout << "netsim: relaying " << Netsim::ToString(options->listen) << " -> "
                  << Netsim::ToString(options->server) << '\n';
        relay.Run();
        std::cout << relay.Summary() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "netsim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
