/*
 * Puts a received chat packet into a ChatBox with an escaped log line, and decides whether a key
 * goes to the open input line or opens it. Both functions work on what the caller passes in and
 * keep nothing between calls.
 */
#include "states/ChatLines.h"

#include "app/KeyCodes.h"
#include "common/Text.h"
#include "net/ClientNetworkManager.h"
#include "net/Packets.h"

#include <ostream>

namespace Dravo {

using namespace Networking;

void AddChatPacket(ChatBox& chat, const std::vector<uint8_t>& bytes, const std::function<std::string(int)>& nameOfSlot,
                   std::ostream& out, std::ostream& err)
{
    constexpr int kSlots = 10;
    ChatPacket packet;
    packet.Deserialize(bytes);
    const std::string text = CleanText(packet.text, kChatFieldBytes);
    // Tested before the range check, so a notice marked by its scope is shown whatever slot it
    // carries.
    if (packet.slot == ChatPacket::kServerSlot || packet.scope == static_cast<uint32_t>(ChatScope::Server)) {
        chat.AddNotice(text);
        out << "chat: server: " << EscapeForLog(text) << std::endl;
        return;
    }
    if (packet.slot < 0 || packet.slot >= kSlots) {
        err << "Dropped chat line from slot " << packet.slot << std::endl;
        return;
    }
    const std::string name = nameOfSlot(packet.slot);
    chat.Add(name, NameColorOfSlot(packet.slot), text);
    // A scope other than Team is logged as "all".
    const char* scope = packet.scope == static_cast<uint32_t>(ChatScope::Team) ? "team" : "all";
    out << "chat: " << EscapeForLog(name) << " (" << scope << "): " << EscapeForLog(text) << std::endl;
}

void ChatKey(ChatBox& chat, uint8_t key, const ClientNetworkManager* network)
{
    // The chat sees the key first, so an Enter that it takes does not open the line again.
    if (chat.OnKeyDown(key) || key != Key::Enter)
        return;
    if (network && network->ServerKnows(Features::Social))
        chat.Open();
    else
        chat.AddNotice("This server has no chat.");
}

} // namespace Dravo
