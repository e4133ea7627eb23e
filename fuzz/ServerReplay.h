// Client packets played into a fresh server the way it receives them: the inputs of
// fuzz_server_packets (FuzzInput.h), and the server tests' regression cases of it. Each input
// starts a server over an in-memory transport with four players (no bots) in character select,
// the first and third having said Hello with every feature (their shop orders, chat and pings
// count, and they get the roster's messages, names and scores); select lasts kSelectSteps steps, then
// the match begins. Its records are packets from those players, up to kMaxSteps steps of
// 1/60 s, players leaving and joining, all through GameServer::Poll as the ENet transport's
// events would come. Every packet the server sends must pass the client's checks.
#pragma once
#include "FuzzInput.h"
#include "GameServer.h"
#include "assets/AssetManager.h"
#include "navmesh/NavMesh.h"
#include "net/Protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace Dravo::Fuzz {

// Connections as ENet makes them: each connect a new id, a peer the server lets go leaves with
// a disconnect event on the next service, and nothing waits.
class MemoryTransport : public Server::ServerTransport {
public:
    static constexpr std::size_t kMaxPeers = 16; // as the ENet transport

    std::vector<std::uint64_t> live; // connected peers, in connection order

    void Connect()
    {
        if (live.size() >= kMaxPeers)
            return;
        live.push_back(nextPeer);
        pending.push_back({Server::TransportEvent::Kind::Connect, nextPeer++, {}});
    }
    void Receive(std::uint64_t peer, Bytes bytes)
    {
        pending.push_back({Server::TransportEvent::Kind::Receive, peer, std::move(bytes)});
    }
    void Leave(std::uint64_t peer)
    {
        std::erase(live, peer);
        pending.push_back({Server::TransportEvent::Kind::Disconnect, peer, {}});
    }

    void Service(std::vector<Server::TransportEvent>& events, int) override
    {
        for (Server::TransportEvent& event : pending)
            events.push_back(std::move(event));
        pending.clear();
        for (std::uint64_t peer : closing) {
            if (std::find(live.begin(), live.end(), peer) != live.end())
                Leave(peer);
        }
        closing.clear();
    }
    void Send(std::uint64_t, std::span<const std::uint8_t> bytes) override
    {
        if (Networking::FindPacketFault(bytes, Networking::Sender::Server))
            std::abort(); // the client would drop it
    }
    void SendUnreliable(std::uint64_t peer, std::span<const std::uint8_t> bytes) override { Send(peer, bytes); }
    void Disconnect(std::uint64_t peer) override { closing.insert(peer); }
    void Flush() override {}

private:
    std::vector<Server::TransportEvent> pending;
    std::set<std::uint64_t> closing;
    std::uint64_t nextPeer = 1;
};

class ServerReplay {
public:
    static constexpr int kPlayers = 4;
    // A few steps an input: enough for commands to be applied, cut off and refused in turn, few
    // enough that the packet checks, not the simulation, take the time.
    static constexpr int kSelectSteps = 3; // picks and locks; the match follows at its end
    static constexpr int kMaxSteps = 16 + kSelectSteps;
    static constexpr int kClosingSteps = 2; // after the input, so that its last commands are applied

    // Reads the map's navigation mesh from the archive in `gameDir`, as the server does.
    explicit ServerReplay(const std::string& gameDir) : paths(LoadPaths(gameDir)) {}

    void Play(std::span<const uint8_t> input)
    {
        Server::ServerOptions options;
        options.selectMs = kSelectSteps * 50 / 3;
        options.bots = 0; // the players' champions and the towers: bots would only spend the time
        MemoryTransport transport;
        Server::GameServer server(options, transport, paths, NullStream());

        // Step k runs at the first whole millisecond at or after (k - 1) * 50/3 ms.
        int64_t step = 0;
        auto poll = [&] { server.Poll((step * 50 + 2) / 3); };
        for (int i = 0; i < kPlayers; ++i)
            transport.Connect();
        poll();
        for (std::size_t i = 0; i < transport.live.size(); i += 2)
            transport.Receive(transport.live[i], HelloBytes());
        for (std::uint64_t peer : transport.live)
            transport.Receive(peer, ReadyBytes());
        poll(); // everybody is ready: character select starts

        ReadServerRecords(input, [&](const ServerRecord& record) {
            const bool anyone = !transport.live.empty();
            const std::uint64_t peer = anyone ? transport.live[record.peer % transport.live.size()] : 0;
            switch (record.op) {
            case ServerOp::Receive:
                if (anyone)
                    transport.Receive(peer, record.bytes);
                break;
            case ServerOp::Step:
                if (step < kMaxSteps) {
                    ++step;
                    poll();
                }
                break;
            case ServerOp::Disconnect:
                if (anyone)
                    transport.Leave(peer);
                break;
            case ServerOp::Connect:
                transport.Connect();
                break;
            }
        });
        for (int i = 0; i < kClosingSteps; ++i) {
            ++step;
            poll();
        }
    }

private:
    static Server::Pathfinder LoadPaths(const std::string& gameDir)
    {
        AssetManager assets;
        assets.MountArchive(gameDir + "/Maps/Map1.pak");
        NavMesh mesh;
        mesh.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
        return Server::Pathfinder(BuildNavGrid(mesh));
    }

    static Bytes HelloBytes()
    {
        Networking::HelloPacket hello;
        hello.features = Networking::kKnownFeatures;
        Bytes bytes;
        hello.Serialize(bytes);
        return bytes;
    }

    static Bytes ReadyBytes()
    {
        Bytes bytes;
        Networking::LobbyReadyCmd().Serialize(bytes);
        return bytes;
    }

    Server::Pathfinder paths; // the game map's; each server takes a copy, which shares its grid
};

} // namespace Dravo::Fuzz
