// The one server file calling ENet.
#include "EnetTransport.h"

#include <enet/enet.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace Dravo::Server {

struct EnetTransport::Host {
    ENetHost* host = nullptr;
    std::map<std::uint64_t, ENetPeer*> peers;
    std::uint64_t nextPeerId = 1;

    ENetPeer* Find(std::uint64_t id) const
    {
        auto it = peers.find(id);
        return it == peers.end() ? nullptr : it->second;
    }
};

EnetTransport::EnetTransport(const std::string& bindAddress, std::uint16_t port) : host_(std::make_unique<Host>())
{
    if (enet_initialize() != 0)
        throw std::runtime_error("failed to initialize enet");
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (!bindAddress.empty() && enet_address_set_host(&address, bindAddress.c_str()) != 0) {
        enet_deinitialize();
        throw std::runtime_error("failed to resolve bind address <" + bindAddress + ">");
    }
    host_->host = enet_host_create(&address, kMaxPeers, 2, 0, 0);
    if (!host_->host) {
        enet_deinitialize();
        throw std::runtime_error("failed to listen on port <" + std::to_string(port) + ">");
    }
    host_->host->maximumPacketSize = kMaxPacketBytes;
}

EnetTransport::~EnetTransport()
{
    for (auto& [id, peer] : host_->peers)
        enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(host_->host);
    enet_deinitialize();
}

std::uint16_t EnetTransport::Port() const
{
    return host_->host->address.port;
}

void EnetTransport::Service(std::vector<TransportEvent>& events, int waitMs)
{
    ENetEvent event;
    int result = enet_host_service(host_->host, &event, static_cast<enet_uint32>(std::max(0, waitMs)));
    while (result > 0) {
        TransportEvent out;
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            std::uint64_t id = host_->nextPeerId++;
            event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
            host_->peers[id] = event.peer;
            // A peer is gone only after at least 10 s of silence (at most 30 s): a real network
            // drops out for seconds at a time, and a player whose link stalls keeps its slot.
            enet_peer_timeout(event.peer, 0, 10000, 30000);
            // ENet's packet throttle also narrows the window of reliable data in flight, and it
            // falls whenever round trips vary: with 20 ms of jitter the match stream fell seconds
            // behind. The throttle stays at full; the state stream's unreliable snapshots are few
            // and small, and each replaces the one before.
            enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                         ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
            out.kind = TransportEvent::Kind::Connect;
            out.peer = id;
            events.push_back(std::move(out));
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            std::uint64_t id = reinterpret_cast<std::uintptr_t>(event.peer->data);
            event.peer->data = nullptr;
            if (id != 0 && host_->peers.erase(id) != 0) {
                out.kind = TransportEvent::Kind::Disconnect;
                out.peer = id;
                events.push_back(std::move(out));
            }
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            std::uint64_t id = reinterpret_cast<std::uintptr_t>(event.peer->data);
            if (id != 0) {
                out.kind = TransportEvent::Kind::Receive;
                out.peer = id;
                out.bytes.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                events.push_back(std::move(out));
            }
            enet_packet_destroy(event.packet);
        }
        result = enet_host_service(host_->host, &event, 0);
    }
}

void EnetTransport::Send(std::uint64_t peer, std::span<const std::uint8_t> bytes)
{
    ENetPeer* target = host_->Find(peer);
    if (!target)
        return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(target, 0, packet) != 0)
        enet_packet_destroy(packet);
}

void EnetTransport::SendUnreliable(std::uint64_t peer, std::span<const std::uint8_t> bytes)
{
    ENetPeer* target = host_->Find(peer);
    if (!target)
        return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), 0);
    if (packet && enet_peer_send(target, 1, packet) != 0)
        enet_packet_destroy(packet);
}

void EnetTransport::Disconnect(std::uint64_t peer)
{
    if (ENetPeer* target = host_->Find(peer))
        enet_peer_disconnect_later(target, 0);
}

void EnetTransport::Flush()
{
    enet_host_flush(host_->host);
}

} // namespace Dravo::Server
