// Lobby, character select and connecting screen against a small ENet server in the test.
#include "app/KeyCodes.h"
#include "states/CCharacterSelectState.h"
#include "states/CConnectingState.h"
#include "states/Lobby.h"
#include "support/EnetTestServer.h"
#include "support/FakeHandler.h"
#include "support/PacketBytes.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

using namespace Networking;
using Testing::ClickAt;
using Testing::EnetTestServer;
using Testing::FakeHandler;
using Testing::Bytes;
using Testing::BytesOf;
using Testing::TypeOf;

Bytes Slot(int32_t slot, uint64_t player, bool ready)
{
    LobbySlotPacket packet;
    packet.slot = slot;
    packet.playerId = player;
    packet.ready = ready;
    return BytesOf(packet);
}

Bytes Left(uint64_t player)
{
    LobbyPlayerLeftPacket packet;
    packet.id = player;
    return BytesOf(packet);
}

Bytes Name(int32_t slot, uint64_t player, const std::string& name)
{
    PlayerNamePacket packet;
    packet.slot = slot;
    packet.playerId = player;
    packet.name = name;
    return BytesOf(packet);
}

Bytes Chat(int32_t slot, ChatScope scope, const std::string& text)
{
    ChatPacket packet;
    packet.slot = slot;
    packet.scope = static_cast<uint32_t>(scope);
    packet.text = text;
    return BytesOf(packet);
}

// A handler whose player has a name.
struct NamedHandler : FakeHandler {
    std::string PlayerName() const override { return "Zoë"; }
};

class LobbyTest : public ::testing::Test {
protected:
    EnetTestServer server;
    NamedHandler handler;

    // A lobby connected to the test server.
    std::unique_ptr<Lobby> ConnectedLobby()
    {
        auto lobby = std::make_unique<Lobby>("127.0.0.1", &handler, 1280, 720, server.port);
        EXPECT_TRUE(server.PumpUntil([&] { return lobby->Network()->IsConnected() && !server.clients.empty(); },
                                    [&] { lobby->Update(16); }));
        // The connection opens with the client's Hello; the tests look at what follows it.
        EXPECT_TRUE(server.PumpUntil([&] { return !server.received.empty(); }, [&] { lobby->Update(16); }));
        if (!server.received.empty()) {
            EXPECT_EQ(TypeOf(server.received[0]), Networking::PacketType::Hello);
            server.received.clear();
        }
        return lobby;
    }
};

TEST_F(LobbyTest, SlotGeometryIn1280x720)
{
    Lobby lobby("127.0.0.1", &handler, 1280, 720, server.port);
    const int32_t rows[] = {50, 116, 182, 248, 314};
    for (int i = 0; i < 10; ++i) {
        const auto r = lobby.SlotRectangle(i);
        EXPECT_EQ(r.w, 565);
        EXPECT_EQ(r.h, 56);
        EXPECT_EQ(r.x, i % 2 == 0 ? 50 : 665);
        EXPECT_EQ(r.y, rows[i / 2]);
    }
}

TEST_F(LobbyTest, SlotPacketsMoveReplaceAndFreePlayers)
{
    Lobby lobby("127.0.0.1", &handler, 1280, 720, server.port);
    lobby.OnSlotUpdate(Slot(2, 11, false));
    Player* first = lobby.players[2].get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(lobby.NameOfSlot(2), "Player 3");

    lobby.OnSlotUpdate(Slot(7, 11, true)); // the same record moves
    EXPECT_EQ(lobby.players[7].get(), first);
    EXPECT_EQ(lobby.players[2], nullptr);
    EXPECT_TRUE(first->ready);

    lobby.OnSlotUpdate(Slot(7, 12, false)); // a new id replaces the occupant
    EXPECT_EQ(lobby.players[7]->id, 12u);

    testing::internal::CaptureStderr();
    lobby.OnSlotUpdate(Slot(10, 13, false));
    lobby.OnSlotUpdate(Slot(-1, 13, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Dropped lobby slot packet with slot 10\nDropped lobby slot packet with slot -1\n");

    lobby.OnPlayerLeft(Left(12));
    EXPECT_EQ(lobby.players[7], nullptr);
}

// Any server could otherwise end the client with one packet: a player the lobby does not hold
// leaves with one line, and the lobby goes on as it was.
TEST_F(LobbyTest, APlayerLeftPacketForAnUnknownPlayerIsOneLine)
{
    Lobby lobby("127.0.0.1", &handler, 1280, 720, server.port);
    lobby.OnSlotUpdate(Slot(4, 11, true));
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(lobby.OnPlayerLeft(Left(99)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Dropped lobby player-left packet for unknown player 99\n");
    ASSERT_NE(lobby.players[4], nullptr);
    EXPECT_EQ(lobby.players[4]->id, 11u);
    EXPECT_TRUE(handler.requests.empty());
}

TEST_F(LobbyTest, SlotsShowTheirPlayersInColour)
{
    Lobby lobby("127.0.0.1", &handler, 1280, 720, server.port);
    lobby.OnSlotUpdate(Slot(0, 1, false));
    lobby.OnSlotUpdate(Slot(3, 2, true));
    const auto& draws = handler.Draw(lobby);
    ASSERT_GE(draws.size(), 20u);
    EXPECT_EQ(draws[0].color, (Color3{1, 0, 0}));
    EXPECT_EQ(draws[1].text, "Player 1");
    EXPECT_EQ(draws[2].color, (Color3{0.6f, 0.6f, 0.6f}));
    EXPECT_EQ(draws[3].text, "Take slot");
    EXPECT_EQ(draws[6].color, (Color3{0, 1, 0}));
}

// Names are kept by player id: they follow a player who moves, may come before the player's slot,
// and are cleaned again; a slot whose player has no name shows "Player N".
TEST_F(LobbyTest, SlotsShowNamesByPlayerIdAndPlayerNWithout)
{
    Lobby lobby("127.0.0.1", &handler, 1280, 720, server.port);
    testing::internal::CaptureStderr();
    lobby.OnPlayerName(Name(9, 21, "Early")); // before the player has a slot; the slot is not used
    lobby.OnSlotUpdate(Slot(0, 20, false));
    lobby.OnSlotUpdate(Slot(5, 21, false));
    lobby.OnSlotUpdate(Slot(6, 22, false));
    lobby.OnPlayerName(Name(0, 20, "  Ann\x1b[2J\xff\u202e  "));
    lobby.OnPlayerName(Name(6, 22, "\x01 \x02")); // nothing left: no name
    lobby.OnSlotUpdate(Slot(3, 20, true));        // Ann moves and keeps her name
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Dropped an empty name for player 22\n");
    const std::pair<int, const char*> expected[] = {
        {0, "Player 1"}, {3, "Ann[2J"}, {5, "Early"}, {6, "Player 7"}, {9, "Player 10"}};
    for (const auto& [slot, name] : expected)
        EXPECT_EQ(lobby.NameOfSlot(slot), name) << slot;

    const auto& draws = handler.Draw(lobby);
    std::vector<std::string> slotTexts;
    for (int i = 0; i < Lobby::kSlots; ++i)
        slotTexts.push_back(draws[2 * static_cast<size_t>(i) + 1].text);
    EXPECT_EQ(slotTexts, (std::vector<std::string>{"Take slot", "Take slot", "Take slot", "Ann[2J", "Take slot",
                                                   "Early", "Player 7", "Take slot", "Take slot", "Take slot"}));

    lobby.OnPlayerLeft(Left(21));
    lobby.OnSlotUpdate(Slot(5, 23, false)); // a newcomer in the old slot has no name yet
    EXPECT_EQ(lobby.NameOfSlot(5), "Player 6");
}

TEST_F(LobbyTest, ChatPacketsBecomeLinesWithTheSendersNameInTeamColour)
{
    Lobby lobby("127.0.0.1", &handler, 1280, 720, server.port);
    lobby.OnSlotUpdate(Slot(3, 20, false));
    lobby.OnPlayerName(Name(3, 20, "Ann"));
    testing::internal::CaptureStderr();
    lobby.OnChat(Chat(3, ChatScope::All, "hi\r\nall"));
    lobby.OnChat(Chat(4, ChatScope::All, "from an unnamed slot"));
    lobby.OnChat(Chat(ChatPacket::kServerSlot, ChatScope::Server, "Ann joined"));
    lobby.OnChat(Chat(10, ChatScope::All, "no such slot"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Dropped chat line from slot 10\n");

    const auto& lines = lobby.chat.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].name, "Ann");
    EXPECT_EQ(lines[0].text, "hiall");
    EXPECT_EQ(lines[0].nameColor, NameColorOfSlot(1));
    EXPECT_EQ(lines[1].name, "Player 5");
    EXPECT_EQ(lines[1].nameColor, NameColorOfSlot(0));
    EXPECT_NE(lines[0].nameColor, lines[1].nameColor);
    EXPECT_EQ(lines[2].name, "");
    EXPECT_EQ(lines[2].textColor, ChatBox::kNoticeColor);

    // The lobby keeps them on screen, inside the chat's rectangle.
    lobby.Update(60000);
    const Lobby::SlotRect area = lobby.ChatRectangle();
    std::vector<std::string> shown;
    for (const Draw2D& d : handler.Draw(lobby)) {
        if (d.kind != Draw2D::Kind::Text || d.rect.top < static_cast<float>(area.y) ||
            d.rect.top >= static_cast<float>(area.y + area.h))
            continue; // the slots and the buttons
        EXPECT_LE(d.rect.bottom, static_cast<float>(area.y + area.h)) << d.text;
        EXPECT_LE(d.rect.right, static_cast<float>(area.x + area.w)) << d.text;
        shown.push_back(d.text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Ann joined", "Player 5:", "from an unnamed slot", "Ann:", "hiall"}));
}

// The name goes out once the server's Hello names chat; Enter opens the line, typing fills it,
// Enter sends it to everyone. While it is open no key reaches the lobby.
TEST_F(LobbyTest, NameAndChatGoOutToAServerThatKnowsChat)
{
    auto lobby = ConnectedLobby();
    HelloPacket hello;
    hello.features = Features::Roster | Features::Social;
    server.Send(hello);
    ASSERT_TRUE(server.PumpUntil([&] { return !server.received.empty(); }, [&] { lobby->Update(16); }));
    ASSERT_EQ(TypeOf(server.received[0]), PacketType::PlayerNameCommand);
    EXPECT_EQ(Testing::Read<PlayerNameCmd>(server.received[0]).name, "Zoë");
    server.received.clear();

    lobby->OnKeyDown(Key::Enter);
    ASSERT_TRUE(lobby->chat.IsOpen());
    for (const char* t : {"g", "l", "h", "f"})
        lobby->OnText(t);
    lobby->OnKeyDown(Key::Backspace);
    lobby->OnKeyDown(Key::Escape); // closes the line without sending
    for (const char* line : {"/all ", "/all /a"}) { // the first is empty once "/all " is off
        lobby->OnKeyDown(Key::Enter);
        for (const char* c = line; *c; ++c)
            lobby->OnText(std::string(1, *c));
        lobby->OnKeyDown(Key::Enter);
    }
    EXPECT_FALSE(lobby->chat.IsOpen());
    ASSERT_TRUE(server.PumpUntil([&] { return !server.received.empty(); }, [&] { lobby->Update(16); }));
    ASSERT_EQ(TypeOf(server.received[0]), PacketType::ChatCommand);
    const auto sent = Testing::Read<ChatCmd>(server.received[0]);
    EXPECT_EQ(sent.scope, ChatScope::All);
    EXPECT_EQ(sent.text, "/a");
    EXPECT_TRUE(handler.requests.empty());
}

TEST_F(LobbyTest, EnterAgainstAServerWithoutChatSaysSo)
{
    auto lobby = ConnectedLobby(); // the test server never answers the Hello
    lobby->OnKeyDown(Key::Enter);
    EXPECT_FALSE(lobby->chat.IsOpen());
    ASSERT_EQ(lobby->chat.Lines().size(), 1u);
    EXPECT_EQ(lobby->chat.Lines()[0].text, "This server has no chat.");
}

TEST_F(LobbyTest, ClicksSendSlotRequestsAndReadyOverTheConnection)
{
    auto lobby = ConnectedLobby();
    ClickAt(*lobby, 50, 60);   // on slot 0's left edge: strict test, nothing
    ClickAt(*lobby, 700, 120); // inside slot 3
    ClickAt(*lobby, 700, 120, 1); // right button: nothing
    ClickAt(*lobby, 150, 600); // Ready
    ASSERT_TRUE(server.PumpUntil([&] { return server.received.size() >= 2; }, [&] { lobby->Update(16); }));
    ASSERT_EQ(server.received.size(), 2u);
    EXPECT_EQ(server.received[0].size(), 29u);
    EXPECT_EQ(TypeOf(server.received[0]), 0u);
    EXPECT_EQ(server.received[0][16], 3); // slot index
    EXPECT_EQ(server.received[1].size(), 16u);
    EXPECT_EQ(TypeOf(server.received[1]), 4u);

    ClickAt(*lobby, 1000, 600); // Leave
    EXPECT_EQ(handler.requests, std::vector<std::string>{"GoToMainMenu"});
}

TEST_F(LobbyTest, RemainingTimeLeadsToCharacterSelectWhichLocksInAndStartsTheMatch)
{
    auto lobby = ConnectedLobby();
    server.Send(CRemainingTimePacket());
    ASSERT_TRUE(server.PumpUntil([&] { return !handler.requests.empty(); }, [&] { lobby->Update(16); }));
    EXPECT_EQ(handler.requests, std::vector<std::string>{"GoToCharacterSelect"});
    ASSERT_NE(handler.handedOver, nullptr);
    lobby.reset(); // the client destroys the lobby; the connection lives on

    CCharacterSelectState select(std::move(handler.handedOver), &handler, 1024, 768);
    ClickAt(select, 512, 650); // Lock In at (362, 618), 300 x 80
    server.received.clear();
    ASSERT_TRUE(server.PumpUntil([&] { return !server.received.empty(); }, [&] { select.Update(0); }));
    EXPECT_EQ(server.received[0].size(), 16u);
    EXPECT_EQ(TypeOf(server.received[0]), 4u);

    // A repeated remaining time sets the countdown (a value past an hour is not believed).
    CRemainingTimePacket remaining;
    remaining.remainingTime = 15000;
    server.Send(remaining);
    ASSERT_TRUE(server.PumpUntil([&] { return select.timeLeft == 15000; }, [&] { select.Update(0); }));
    remaining.remainingTime = -5;
    server.Send(remaining);
    ASSERT_TRUE(server.PumpUntil([&] { return select.timeLeft == 0; }, [&] { select.Update(0); }));
    server.Send(LobbyGameStartPck());
    ASSERT_TRUE(server.PumpUntil([&] { return handler.requests.size() == 2; }, [&] { select.Update(0); }));
    EXPECT_EQ(handler.requests.back(), "StartGame");
    EXPECT_NE(handler.handedOver, nullptr);
}

TEST_F(LobbyTest, GameStartHandsTheConnectionToTheMatch)
{
    auto lobby = ConnectedLobby();
    server.Send(LobbyGameStartPck());
    ASSERT_TRUE(server.PumpUntil([&] { return !handler.requests.empty(); }, [&] { lobby->Update(16); }));
    EXPECT_EQ(handler.requests, std::vector<std::string>{"StartGame"});
    EXPECT_NE(handler.handedOver, nullptr);
}

TEST(CharacterSelect, CountdownTextAndLayout)
{
    EnetTestServer server;
    NamedHandler handler;
    Testing::AddBitmaps(handler.renderer, {"GenericIcon"});
    auto network = std::make_unique<ClientNetworkManager>();
    network->Initialize(nullptr);
    network->Connect("127.0.0.1", server.port);
    CCharacterSelectState select(std::move(network), &handler, 1024, 768);
    auto countdown = [&] { return handler.Draw(select)[2].text; };
    EXPECT_EQ(countdown(), "10 s");
    select.Update(1000.5f);
    EXPECT_EQ(select.timeLeft, 8999);
    EXPECT_EQ(countdown(), "8 s");
    struct Case {
        int32_t timeLeft;
        const char* text;
    };
    for (const Case c : {Case{999, "0 s"}, Case{-999, "0 s"}, Case{-1000, "-1 s"}, Case{9000, "9 s"}}) {
        select.timeLeft = c.timeLeft;
        EXPECT_EQ(countdown(), c.text);
    }
    const auto& draws = handler.Draw(select);
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[1].text, "Lock In");
    EXPECT_EQ(draws[2].rect.left, 412);
    EXPECT_EQ(draws[3].text, "GenericIcon"); // no FootballPersonIcon in the cache
    EXPECT_EQ(draws[3].rect.left, 437);
    EXPECT_EQ(draws[4].text, "FootballPerson");
}

TEST(Connecting, ShowsTheAddressAndOpensTheLobbyOnceConnected)
{
    EnetTestServer server;
    FakeHandler handler;
    CConnectingState connecting("127.0.0.1", &handler, 1024, 768, server.port);
    const auto& draws = handler.Draw(connecting);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].text, "Connecting to 127.0.0.1...");
    EXPECT_EQ(draws[0].rect.left, 412);
    EXPECT_EQ(draws[0].rect.top, 284);
    ASSERT_TRUE(server.PumpUntil([&] { return !handler.requests.empty(); }, [&] { connecting.Update(16); }));
    EXPECT_EQ(handler.requests, std::vector<std::string>{"SetState"});
    EXPECT_NE(dynamic_cast<Lobby*>(handler.requested.get()), nullptr);
}

// A server that never answers does not keep the player on the screen.
TEST(Connecting, EscapeGivesUpForTheMainMenu)
{
    FakeHandler handler;
    CConnectingState connecting("127.0.0.1", &handler, 1024, 768, 9); // nothing listens there
    connecting.Update(16);
    connecting.OnKeyDown(Key::Escape);
    EXPECT_EQ(handler.requests, std::vector<std::string>{"GoToMainMenu"});
}

TEST(Connecting, ItsOwnConnectionEndsWithItSoTheServerKeepsNoStalePlayer)
{
    EnetTestServer server;
    FakeHandler handler;
    auto connecting = std::make_unique<CConnectingState>("127.0.0.1", &handler, 1024, 768, server.port);
    ASSERT_TRUE(server.PumpUntil([&] { return !handler.requests.empty() && !server.clients.empty(); },
                                 [&] { connecting->Update(16); }));
    connecting.reset(); // the lobby it opened stays, unserviced
    // The disconnect arrives at once, not after the server's time-out.
    EXPECT_TRUE(server.PumpUntil([&] { return server.disconnects > 0; }, [] {}, std::chrono::seconds(2)));
}

} // namespace
} // namespace Dravo
