// Answering LAN searches, with a rate limit.
#include "DiscoveryAnswers.h"

#include <optional>
#include <random>
#include <span>

namespace Dravo::Server {

namespace {

// Datagrams read per Answer: a flood cannot hold up the match's steps (the socket drops what
// does not fit its buffer).
constexpr int kMaxDatagramsPerCall = 32;

} // namespace

DiscoveryAnswers::DiscoveryAnswers(const std::string& name, std::uint16_t gamePort, int maxPlayers)
{
    info_.serverId = std::random_device{}();
    info_.gamePort = gamePort;
    info_.maxPlayers = static_cast<std::uint8_t>(maxPlayers);
    info_.name = Networking::SanitizeLanName(name);
}

void DiscoveryAnswers::Answer(DiscoveryTransport& discovery, std::int64_t nowMs, int players,
                              Networking::LanGameState state)
{
    if (nowMs / 1000 != second_) {
        second_ = nowMs / 1000;
        answers_ = 0;
    }
    for (int k = 0; k < kMaxDatagramsPerCall; ++k) {
        DiscoveryPeer from;
        const std::optional<std::size_t> size = discovery.Receive(buffer_, from);
        if (!size)
            return;
        if (*size > Networking::kLanRecordSize || from.port == 0 || answers_ >= kMaxAnswersPerSecond)
            continue;
        const std::optional<std::uint32_t> nonce =
            Networking::DecodeLanQuery(std::span<const std::uint8_t>(buffer_.data(), *size));
        if (!nonce)
            continue;
        info_.nonce = *nonce;
        info_.players = static_cast<std::uint8_t>(players);
        info_.state = state;
        const Networking::LanRecord reply = Networking::EncodeLanReply(info_);
        discovery.Send(from, reply);
        ++answers_;
    }
}

} // namespace Dravo::Server
