// A server transport for session tests: it hands the server the events a test queues (connects,
// disconnects, packets) on its next Service and keeps what the server sends, per peer: the
// reliable channel 0 in `sent`, the unreliable channel 1 (the state stream) in `unreliable`.
#pragma once
#include <map>
#include <vector>

#include "ServerTransport.h"
#include "support/PacketBytes.h"

namespace Dravo::Testing {

class RecordingTransport : public Server::ServerTransport {
public:
    void Service(std::vector<Server::TransportEvent>& events, int) override
    {
        events.insert(events.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }
    void Send(std::uint64_t peer, std::span<const std::uint8_t> bytes) override
    {
        sent[peer].emplace_back(bytes.begin(), bytes.end());
    }
    void SendUnreliable(std::uint64_t peer, std::span<const std::uint8_t> bytes) override
    {
        unreliable[peer].emplace_back(bytes.begin(), bytes.end());
    }
    void Disconnect(std::uint64_t peer) override { disconnected.push_back(peer); }
    void Flush() override {}

    void Connect(std::uint64_t peer) { pending_.push_back({Server::TransportEvent::Kind::Connect, peer, {}}); }
    void Leave(std::uint64_t peer) { pending_.push_back({Server::TransportEvent::Kind::Disconnect, peer, {}}); }
    template <class P> void Receive(std::uint64_t peer, const P& packet)
    {
        pending_.push_back({Server::TransportEvent::Kind::Receive, peer, BytesOf(packet)});
    }

    // The messages of type P sent to `peer` so far, read back.
    template <class P> std::vector<P> SentOfType(std::uint64_t peer) const
    {
        std::vector<P> found;
        auto it = sent.find(peer);
        if (it == sent.end())
            return found;
        for (const Bytes& b : it->second)
            if (TypeOf(b) == P::kType)
                found.push_back(Read<P>(b));
        return found;
    }

    std::map<std::uint64_t, std::vector<Bytes>> sent, unreliable;
    std::vector<std::uint64_t> disconnected; // peers the server let go, in order

private:
    std::vector<Server::TransportEvent> pending_;
};

} // namespace Dravo::Testing
