// A game-server stand-in for tests: an ENet host on a free port of 127.0.0.1 that records what
// its clients send and sends them packets. Loopback only.
#pragma once
#include "net/Packets.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Dravo::Testing {

class EnetTestServer {
public:
    using Bytes = std::vector<std::uint8_t>;

    EnetTestServer()
    {
        if (enet_initialize() != 0)
            throw std::runtime_error("test server: enet_initialize failed");
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0; // any free port
        host = enet_host_create(&address, 4, 2, 0, 0);
        if (!host)
            throw std::runtime_error("test server: enet_host_create failed");
        port = host->address.port;
    }
    ~EnetTestServer()
    {
        enet_host_destroy(host);
        enet_deinitialize();
    }
    EnetTestServer(const EnetTestServer&) = delete;
    EnetTestServer& operator=(const EnetTestServer&) = delete;

    // Handles every pending event without waiting.
    void Service()
    {
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                clients.push_back(event.peer);
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                ++disconnects;
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                received.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
                receivedChannels.push_back(event.channelID);
                receivedReliable.push_back((event.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0);
                enet_packet_destroy(event.packet);
            }
        }
    }

    // Sends the packet reliably on channel 0 to the newest client.
    void Send(const Networking::BasePacket& packet)
    {
        Bytes bytes;
        packet.Serialize(bytes);
        enet_peer_send(clients.back(), 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }

    // Queues each packet's bytes reliably on channel 0 to the newest client and sends them
    // together in one flush.
    void SendBytes(const std::vector<Bytes>& packets)
    {
        for (const Bytes& bytes : packets)
            enet_peer_send(clients.back(), 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }

    // Alternates server service and the client's step until done holds (false after the limit,
    // which only keeps a broken build from hanging).
    bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& clientStep,
                   std::chrono::seconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Service();
            clientStep();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::uint16_t port = 0;
    std::vector<ENetPeer*> clients;
    std::vector<Bytes> received;        // every packet a client sent, in order
    std::vector<int> receivedChannels;  // the channel of each
    std::vector<bool> receivedReliable; // whether each was sent reliably
    int disconnects = 0;

private:
    ENetHost* host = nullptr;
};

} // namespace Dravo::Testing
