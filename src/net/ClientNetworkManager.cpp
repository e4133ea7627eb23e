// The one file that calls ENet: host creation, connect, service, send, the round trip.
#include "net/ClientNetworkManager.h"

#include <enet/enet.h>

#include <iostream>
#include <ostream>
#include <stdexcept>

#include "common/ByteReader.h"
#include "net/Protocol.h"

namespace Dravo {

namespace {

constexpr std::size_t kPeerCount = 1;
constexpr std::size_t kChannelCount = 2;
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kStreamChannel = 1;
// Silence the connection outlasts before it counts as lost: a few seconds of a congested or
// failing link are ridden out instead of ending the match.
constexpr enet_uint32 kTimeoutMinimumMs = 10000;
constexpr enet_uint32 kTimeoutMaximumMs = 30000;

// Flushes a stream when the scope ends, also when a handler throws: the information lines of one
// call leave together instead of one write per line (a busy match frame brings a hundred).
class FlushOnExit {
public:
    explicit FlushOnExit(std::ostream& stream) : stream(stream) {}
    ~FlushOnExit() { stream.flush(); }
    FlushOnExit(const FlushOnExit&) = delete;
    FlushOnExit& operator=(const FlushOnExit&) = delete;

private:
    std::ostream& stream;
};

} // namespace

struct ClientNetworkManager::Connection {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr; // owned by host
};

ClientNetworkManager::ClientNetworkManager() : ClientNetworkManager(std::cout, std::cerr) {}

ClientNetworkManager::ClientNetworkManager(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

ClientNetworkManager::~ClientNetworkManager()
{
    CloseConnection();
    for (; enetInitCount_ > 0; --enetInitCount_) {
        enet_deinitialize();
    }
}

void ClientNetworkManager::Initialize(const PacketHandlerTable* handlers)
{
    if (enet_initialize() != 0) {
        throw std::runtime_error("failed to initialze enet");
    }
    ++enetInitCount_;
    handlers_ = handlers;
}

void ClientNetworkManager::Connect(const std::string& host, std::uint16_t port)
{
    connected_ = false;
    CloseConnection();

    // Client host: no address of its own, one peer, two channels, no bandwidth limits.
    ENetHost* enetHost = enet_host_create(nullptr, kPeerCount, kChannelCount, 0, 0);
    if (enetHost == nullptr) {
        throw std::runtime_error("failed to create enet host");
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        enet_host_destroy(enetHost);
        throw std::runtime_error("failed to resolve host <" + host + ">");
    }
    address.port = port;
    ENetPeer* peer = enet_host_connect(enetHost, &address, kChannelCount, 0);
    if (peer == nullptr) {
        enet_host_destroy(enetHost);
        throw std::runtime_error("failed to connect to enet host");
    }
    connection_ = std::make_unique<Connection>(Connection{enetHost, peer});
    host_ = host;
    port_ = port;
}

void ClientNetworkManager::Update()
{
    const FlushOnExit flush(out_);
    HandleOneEvent();
}

std::size_t ClientNetworkManager::DrainEvents()
{
    const FlushOnExit flush(out_);
    std::size_t handled = 0;
    while (HandleOneEvent()) {
        ++handled;
    }
    return handled;
}

bool ClientNetworkManager::Send(const Networking::BasePacket& packet)
{
    return Queue(packet, kReliableChannel, ENET_PACKET_FLAG_RELIABLE);
}

bool ClientNetworkManager::SendUnreliable(const Networking::BasePacket& packet)
{
    return Queue(packet, kStreamChannel, 0);
}

bool ClientNetworkManager::Queue(const Networking::BasePacket& packet, std::uint8_t channel, std::uint32_t flags)
{
    // ENet refuses packets for a peer that is not connected and leaves them to the caller.
    if (connection_ == nullptr || connection_->peer->state != ENET_PEER_STATE_CONNECTED) {
        Error() << "packet of type <" << packet.type << "> not sent: not connected" << std::endl;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    packet.Serialize(bytes);
    ENetPacket* enetPacket = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (enetPacket == nullptr) {
        Error() << "packet of type <" << packet.type << "> not sent: enet_packet_create failed" << std::endl;
        return false;
    }
    if (enet_peer_send(connection_->peer, channel, enetPacket) != 0) {
        enet_packet_destroy(enetPacket);
        Error() << "packet of type <" << packet.type << "> not sent: enet_peer_send failed" << std::endl;
        return false;
    }
    ++traffic_.packetsSent;
    traffic_.bytesSent += bytes.size();
    return true;
}

std::optional<std::uint32_t> ClientNetworkManager::RoundTripMs() const
{
    if (connection_ == nullptr || !connected_ || connection_->peer->state != ENET_PEER_STATE_CONNECTED) {
        return std::nullopt;
    }
    return connection_->peer->roundTripTime;
}

// Services the host once with a zero time-out; true when an event was handled.
bool ClientNetworkManager::HandleOneEvent()
{
    if (connection_ == nullptr) {
        return false;
    }
    ENetEvent event{};
    int result = enet_host_service(connection_->host, &event, 0);
    if (result < 0) {
        Error() << "enet_host_service failed" << std::endl;
        return false;
    }
    if (result == 0) {
        return false;
    }
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        out_ << "connected to server\n";
        connected_ = true;
        // ENet's throttle drops unreliable packets (the stream's acknowledgements) and narrows
        // the reliable window whenever round trips vary: it stays at full, as the server keeps it.
        enet_peer_timeout(event.peer, 0, kTimeoutMinimumMs, kTimeoutMaximumMs);
        enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                     ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
        serverFeatures_ = 0;
        SendHello();
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        out_ << "disconnected from server\n";
        connected_ = false;
        break;
    case ENET_EVENT_TYPE_RECEIVE: {
        out_ << "received a packet\n";
        std::vector<std::uint8_t> bytes(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        Dispatch(std::move(bytes));
        break;
    }
    default:
        out_ << "unhandled enet event with type <" << static_cast<int>(event.type) << ">\n";
        break;
    }
    return true;
}

void ClientNetworkManager::ConnectOffline()
{
    CloseConnection();
    connected_ = true;
}

void ClientNetworkManager::Receive(std::vector<std::uint8_t> bytes)
{
    const FlushOnExit flush(out_);
    Dispatch(std::move(bytes));
}

// Counts the bytes as received, checks them before any handler sees them, then calls the handler
// for their type.
void ClientNetworkManager::Dispatch(std::vector<std::uint8_t> bytes)
{
    ++traffic_.packetsReceived;
    traffic_.bytesReceived += bytes.size();
    if (auto fault = Networking::FindPacketFault(bytes, Networking::Sender::Server)) {
        Error() << "dropped malformed " << *fault << std::endl;
        return;
    }
    std::uint32_t type = ByteReader(bytes).U32(0);
    if (type == Networking::PacketType::Hello) {
        // The server's answer: the features both sides know, for every state to come.
        Networking::HelloPacket hello;
        hello.Deserialize(bytes);
        serverFeatures_ = hello.features & Networking::kKnownFeatures;
        out_ << "server knows features " << serverFeatures_ << '\n';
        if (ServerKnows(Networking::Features::Social) && !playerName_.empty()) {
            Networking::PlayerNameCmd name;
            name.name = playerName_;
            Send(name);
        }
        return;
    }
    if (handlers_ == nullptr) {
        out_ << "dropped packet of type <" << type << ">: no handler table installed\n";
        return;
    }
    auto handler = handlers_->find(type);
    if (handler == handlers_->end()) {
        out_ << "Unknown packet type\n";
        return;
    }
    handler->second(std::move(bytes));
}

namespace {
// What every Hello of this process names (-features limits it).
std::uint32_t helloFeatures = Networking::kKnownFeatures;
} // namespace

void ClientNetworkManager::LimitFeatures(std::uint32_t features)
{
    helloFeatures = features & Networking::kKnownFeatures;
}

// Tells the server which features this client knows; a server that knows none of them never
// answers, and the client keeps to the original messages.
void ClientNetworkManager::SendHello()
{
    Networking::HelloPacket hello;
    hello.features = helloFeatures;
    Send(hello);
}

// The information lines written so far go out first, so that with both streams in one file
// the lines keep the order they were written in.
std::ostream& ClientNetworkManager::Error()
{
    out_.flush();
    return err_;
}

void ClientNetworkManager::CloseConnection()
{
    if (connection_ != nullptr) {
        // Tell the server at once, so that it frees the player's slot instead of waiting for
        // the connection to time out.
        if (connection_->peer != nullptr && connected_) {
            enet_peer_disconnect_now(connection_->peer, 0);
            enet_host_flush(connection_->host);
        }
        connected_ = false;
        enet_host_destroy(connection_->host);
        connection_.reset();
    }
}

} // namespace Dravo
