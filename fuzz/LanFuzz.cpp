// fuzz_lan: a datagram on the LAN discovery port, read as a query (by a server) and as a reply
// (by a client's search). A reply that passes its checks is written again and must read back
// the same; a query's answer is one reply record.
#include "net/LanDiscovery.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace Dravo::Networking;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    if (const std::optional<uint32_t> nonce = DecodeLanQuery(bytes)) {
        LanServerInfo info;
        info.nonce = *nonce;
        info.name = std::string(reinterpret_cast<const char*>(data), size); // any bytes as a name
        const std::optional<LanServerInfo> answer = DecodeLanReply(EncodeLanReply(info));
        if (!answer || answer->nonce != *nonce || answer->name.size() > kLanNameBytes)
            std::abort();
    }
    if (const std::optional<LanServerInfo> reply = DecodeLanReply(bytes)) {
        if (reply->name.size() > kLanNameBytes || reply->players > reply->maxPlayers)
            std::abort();
        for (char c : reply->name)
            if (c < 0x20 || c > 0x7E)
                std::abort();
        const std::optional<LanServerInfo> again = DecodeLanReply(EncodeLanReply(*reply));
        if (!again || again->name != reply->name || again->gamePort != reply->gamePort ||
            again->serverId != reply->serverId || again->players != reply->players || again->state != reply->state)
            std::abort();
    }
    return 0;
}
