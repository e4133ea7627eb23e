// The client's side of one ENet connection to the game server: connects, services the
// connection from the owning state's Update, and hands each received packet to the handler
// that state registered for the packet's type. Single-threaded; no ENet type shows here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/Packets.h"

namespace Dravo {

// Takes a received packet's bytes, header first; the handler owns its copy.
using PacketHandler = std::function<void(std::vector<std::uint8_t>)>;
// Packet type -> handler. Each client state owns one and installs it with Initialize.
using PacketHandlerTable = std::unordered_map<std::uint32_t, PacketHandler>;

// Game packets and their bytes (without ENet's own headers, acknowledgements and pings), counted
// from the manager's creation on.
struct NetworkTraffic {
    std::uint64_t packetsReceived = 0; // every packet handed to the checks, dropped ones included
    std::uint64_t bytesReceived = 0;
    std::uint64_t packetsSent = 0; // every packet Send queued
    std::uint64_t bytesSent = 0;
};

class ClientNetworkManager {
public:
    static constexpr std::uint16_t kServerPort = 23119;

    // Information lines go to standard output, dropped packets to standard error. The lines an
    // Update, DrainEvents or Receive call writes reach the stream by the end of that call (one
    // flush per call, not per line); an error line first flushes the information lines before it.
    ClientNetworkManager();
    // The same with the two streams given (tests read them).
    ClientNetworkManager(std::ostream& out, std::ostream& err);
    // Tells the server the connection ends, then releases the host.
    ~ClientNetworkManager();
    ClientNetworkManager(const ClientNetworkManager&) = delete;
    ClientNetworkManager& operator=(const ClientNetworkManager&) = delete;

    // Initialises the ENet library (again, for a state taking the manager over; the connection
    // stays) and installs `handlers` (not owned, may be null) in place of the previous table.
    // Throws "failed to initialze enet".
    void Initialize(const PacketHandlerTable* handlers);
    // Starts connecting to `host` on `port` without waiting; the outcome arrives as an event in
    // Update. A previous connection of this manager is dropped. Throws "failed to create enet
    // host", "failed to resolve host <host>" or "failed to connect to enet host".
    void Connect(const std::string& host, std::uint16_t port = kServerPort);
    // Services the connection once without blocking and handles at most one event: connect,
    // disconnect, or a received packet passed to its handler (inside this call).
    void Update();
    // Services the connection until no event is pending, each event handled as Update handles
    // one. Returns the number of events handled.
    std::size_t DrainEvents();
    // Queues `packet` reliably on channel 0; it leaves on the next Update. False, with a line
    // on standard error, when there is no established connection to queue it on.
    bool Send(const Networking::BasePacket& packet);
    // Queues `packet` unreliably on channel 1, the state stream's: it may be lost, and a later
    // one overtaking it drops it. False, with a line on standard error, as Send.
    bool SendUnreliable(const Networking::BasePacket& packet);
    // True between the connect event and a disconnect event (or from ConnectOffline).
    bool IsConnected() const { return connected_; }
    // ENet's mean round trip to the server in ms (it starts from 500 and follows the measured
    // acknowledgements); none without an established connection.
    std::optional<std::uint32_t> RoundTripMs() const;
    // The features the server answered the client's Hello with (Networking::Features): those
    // both sides know. 0 until the answer comes, and for a server that never answers.
    std::uint32_t ServerFeatures() const { return serverFeatures_; }
    bool ServerKnows(std::uint32_t feature) const { return (serverFeatures_ & feature) == feature; }
    // The name the player goes by, told to a server that answers Hello with Social (before
    // Connect; a server that does not calls the player "Player N").
    void SetPlayerName(std::string name) { playerName_ = std::move(name); }
    const std::string& PlayerName() const { return playerName_; }
    // The host and port of the last Connect (empty and 0 before any).
    const std::string& Host() const { return host_; }
    std::uint16_t Port() const { return port_; }
    // The features every later Hello of this process names: those of `features` this build knows
    // (the run's -features option: to play as a client from before some of them).
    static void LimitFeatures(std::uint32_t features);
    // For a match fed recorded traffic: the features its recording spoke.
    void SetServerFeatures(std::uint32_t features) { serverFeatures_ = features; }
    // The running totals of the packets received and sent.
    const NetworkTraffic& Traffic() const { return traffic_; }

    // Counts as connected without any connection, until the next Connect: Update and
    // DrainEvents find no events, Send fails with its line, and packets arrive only through
    // Receive. For a state fed recorded or generated traffic (the fuzz targets).
    void ConnectOffline();
    // Handles `bytes` as a packet received from the server, as Update does a receive event:
    // the checks, then the handler for its type (or a line saying why it was dropped).
    void Receive(std::vector<std::uint8_t> bytes);

private:
    struct Connection; // the ENet host and server peer, in the host file

    bool HandleOneEvent();
    bool Queue(const Networking::BasePacket& packet, std::uint8_t channel, std::uint32_t flags);
    void Dispatch(std::vector<std::uint8_t> bytes);
    std::ostream& Error();
    void CloseConnection();
    void SendHello();

    std::ostream& out_;
    std::ostream& err_;
    bool connected_ = false;
    std::uint32_t serverFeatures_ = 0;
    std::string playerName_;
    std::string host_;
    std::uint16_t port_ = 0;
    NetworkTraffic traffic_;
    std::unique_ptr<Connection> connection_;
    const PacketHandlerTable* handlers_ = nullptr;
    int enetInitCount_ = 0;
};

} // namespace Dravo
