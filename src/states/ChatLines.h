// A chat line from the server as the lobby and character select show it: the server's notices
// without a sender, a player's line with its slot's name in the team colour. Each shown line also
// goes to standard output, escaped, for those who read the client's log.
#pragma once
#include "ui/ChatBox.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace Dravo {

class ClientNetworkManager;

// Adds the line of the ChatPacket in `bytes` to `chat`; `nameOfSlot` names a sender's slot (0 to
// 9). A sender outside the slots is dropped with a line on `err`.
void AddChatPacket(ChatBox& chat, const std::vector<uint8_t>& bytes, const std::function<std::string(int)>& nameOfSlot,
                   std::ostream& out, std::ostream& err);

// A key for the chat: the open input line takes every key; otherwise Enter opens it, or, when
// the server knows no chat, says so.
void ChatKey(ChatBox& chat, uint8_t key, const ClientNetworkManager* network);

} // namespace Dravo
