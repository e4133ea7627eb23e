// Character select with a server that knows the roster: the grid of champions, what a click
// sends, the team's picks from PickState, and the layout at two window sizes.
#include "app/KeyCodes.h"
#include "game/ClientContent.h"
#include "states/CCharacterSelectState.h"
#include "support/EnetTestServer.h"
#include "support/FakeHandler.h"
#include "support/PacketBytes.h"
#include "support/TestBitmaps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <sstream>

namespace Dravo {
namespace {

using namespace Networking;
using Testing::ClickAt;
using Testing::EnetTestServer;
using Testing::FakeHandler;
using Testing::Bytes;
using Testing::BytesOf;
using Testing::Read;
using Testing::TypeOf;

constexpr int kGlyphAdvance = 9; // the 15-pixel monospace face

PickStatePacket Pick(int32_t slot, int32_t champion, bool locked = false)
{
    PickStatePacket packet;
    packet.slot = slot;
    packet.champion = champion;
    packet.locked = locked ? 1 : 0;
    return packet;
}

const Draw2D* FindText(const std::vector<Draw2D>& draws, const std::string& text)
{
    for (const Draw2D& d : draws)
        if (d.kind == Draw2D::Kind::Text && d.text == text)
            return &d;
    return nullptr;
}

const Draw2D* FindBitmap(const std::vector<Draw2D>& draws, const std::string& name, float left)
{
    for (const Draw2D& d : draws)
        if (d.kind == Draw2D::Kind::Bitmap && d.text == name && d.rect.left == left)
            return &d;
    return nullptr;
}

// A select screen connected to the test server, which answered the Hello with the roster (or
// not at all).
struct Connected {
    EnetTestServer server;
    FakeHandler handler;
    std::unique_ptr<CCharacterSelectState> select;

    Connected(int32_t width, int32_t height, bool roster)
    {
        Testing::AddBitmaps(handler.renderer, {"PortraitKnight", "PortraitArcher", "PortraitMage", "PortraitBrute"});
        auto network = std::make_unique<ClientNetworkManager>();
        ClientNetworkManager* raw = network.get();
        network->Initialize(nullptr);
        network->Connect("127.0.0.1", server.port);
        EXPECT_TRUE(server.PumpUntil([&] { return raw->IsConnected() && !server.clients.empty(); },
                                     [&] { raw->Update(); }));
        select = std::make_unique<CCharacterSelectState>(std::move(network), &handler, width, height);
        if (roster) {
            HelloPacket hello;
            hello.features = Features::Roster;
            server.Send(hello);
            EXPECT_TRUE(server.PumpUntil([&] { return select->ShowsRoster(); }, [&] { select->Update(0); }));
        }
        server.received.clear();
    }
    // Sends the packets and lets the screen take them all (one event each Update).
    void Deliver(const std::vector<PickStatePacket>& packets)
    {
        for (const PickStatePacket& p : packets)
            server.Send(p);
        PumpAWhile();
    }
    void PumpAWhile()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        server.PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, [&] { select->Update(0); });
    }
    // What the client sent within a short while (the Hello excluded).
    std::vector<Bytes> Sent()
    {
        PumpAWhile();
        std::vector<Bytes> sent;
        for (const Bytes& b : server.received)
            if (TypeOf(b) != PacketType::Hello)
                sent.push_back(b);
        server.received.clear();
        return sent;
    }
    void Click(ChampionId champion)
    {
        const auto r = select->CardRect(champion);
        ClickAt(*select, r.x + r.w / 2, r.y + r.h / 2);
    }
    void ClickLockIn() { ClickAt(*select, select->width / 2, select->height - 110); }
};

TEST(CharacterSelectRoster, ClicksChooseAFreeChampionAndLockInNeedsAChoice)
{
    Connected c(1024, 768, true);
    // Own slot 2 first, then the team: an archer locked in slot 0, the others still choosing.
    c.Deliver({Pick(2, -1), Pick(0, 1, true), Pick(4, -1), Pick(6, -1), Pick(8, -1)});
    ASSERT_EQ(c.select->OwnSlot(), 2);
    EXPECT_TRUE(c.select->IsTaken(ChampionId::Archer));
    EXPECT_FALSE(c.select->IsTaken(ChampionId::Mage));

    // Lock In before any choice sends nothing and says what to do.
    c.ClickLockIn();
    c.Click(ChampionId::Archer); // taken: not clickable
    EXPECT_TRUE(c.Sent().empty());
    auto draws = c.handler.Draw(*c.select);
    const Draw2D* hint = FindText(draws, "Choose a champion, then Lock In");
    ASSERT_NE(hint, nullptr);
    EXPECT_GT(hint->color.r, hint->color.g); // in red, after the refused Lock In
    const auto archer = c.select->CardRect(ChampionId::Archer);
    const Draw2D* dimmed = FindBitmap(draws, "PortraitArcher", static_cast<float>(archer.x + (archer.w - (archer.h - 88)) / 2));
    ASSERT_NE(dimmed, nullptr);
    EXPECT_LT(dimmed->color.r, 0.5f);

    c.Click(ChampionId::Mage);
    std::vector<Bytes> sent = c.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), PacketType::PickChampion);
    EXPECT_EQ(Read<PickChampionCmd>(sent[0]).value, 2);

    // The server's answer shows the choice; now Lock In goes out.
    c.Deliver({Pick(2, 2)});
    draws = c.handler.Draw(*c.select);
    EXPECT_NE(FindText(draws, "Mage chosen: Lock In to play it"), nullptr);
    c.ClickLockIn();
    sent = c.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), PacketType::LobbyReady);

    // Locked: the team list says so and the grid no longer takes clicks.
    c.Deliver({Pick(2, 2, true)});
    draws = c.handler.Draw(*c.select);
    EXPECT_NE(FindText(draws, "Locked in: Mage"), nullptr);
    int locked = 0;
    for (const Draw2D& d : draws)
        locked += d.kind == Draw2D::Kind::Text && d.text == "Locked" ? 1 : 0;
    EXPECT_EQ(locked, 2); // the archer's row and the own
    c.Click(ChampionId::Brute);
    EXPECT_TRUE(c.Sent().empty());
}

TEST(CharacterSelectRoster, BadPickStatesAreDroppedAndTheTeamIsListed)
{
    Connected c(1024, 768, true);
    std::ostringstream err;
    auto* old = std::cerr.rdbuf(err.rdbuf());
    c.Deliver({Pick(3, -1), Pick(10, 1), Pick(-1, 1), Pick(5, 4), Pick(5, -2), Pick(1, 3), Pick(9, 0, true)});
    std::cerr.rdbuf(old);
    EXPECT_EQ(c.select->OwnSlot(), 3);
    EXPECT_NE(err.str().find("Dropped pick state for slot 10"), std::string::npos);
    EXPECT_NE(err.str().find("Dropped pick state of slot 5 with champion 4"), std::string::npos);
    EXPECT_FALSE(c.select->PickOfSlot(5).champion);

    const auto draws = c.handler.Draw(*c.select);
    EXPECT_NE(FindText(draws, "Player 4"), nullptr);
    EXPECT_NE(FindText(draws, "Brute"), nullptr);
    EXPECT_NE(FindText(draws, "Player 10"), nullptr);
    EXPECT_EQ(FindText(draws, "Player 1"), nullptr); // the other team is not listed
    const auto row = c.select->TeamRowRect(0);
    EXPECT_NE(FindBitmap(draws, "PortraitBrute", static_cast<float>(row.x + 4)), nullptr);
}

PlayerNamePacket Name(int32_t slot, uint64_t player, const std::string& name)
{
    PlayerNamePacket packet;
    packet.slot = slot;
    packet.playerId = player;
    packet.name = name;
    return packet;
}

// The team's rows name their players (bots "Bot", "Player N" without a name); chat lines show
// the sender's name, and what is typed goes to the team, or to everyone with "/all".
TEST(CharacterSelectRoster, TeamRowsShowNamesAndChatGoesToTheTeam)
{
    Connected c(1024, 768, false);
    HelloPacket hello;
    hello.features = Features::Roster | Features::Social;
    c.server.Send(hello);
    ASSERT_TRUE(c.server.PumpUntil([&] { return c.select->ShowsRoster(); }, [&] { c.select->Update(0); }));
    c.Deliver({Pick(2, -1), Pick(0, -1), Pick(4, -1), Pick(6, -1), Pick(8, -1)});
    std::ostringstream err;
    auto* old = std::cerr.rdbuf(err.rdbuf());
    for (const PlayerNamePacket& p : {Name(2, 7, "Zoë"), Name(0, 8, "Ann\x1b]0;x\x07"), Name(4, 0, "Knightbot"),
                                      Name(10, 9, "Nobody"), Name(1, 10, "Foe")})
        c.server.Send(p);
    c.PumpAWhile();
    std::cerr.rdbuf(old);
    EXPECT_NE(err.str().find("Dropped name for slot 10"), std::string::npos);

    const std::pair<int, const char*> expected[] = {
        {0, "Ann]0;x"}, {1, "Foe"}, {2, "Zoë"}, {4, "Bot"}, {6, "Player 7"}, {8, "Player 9"}};
    for (const auto& [slot, name] : expected)
        EXPECT_EQ(c.select->NameOfSlot(slot), name) << slot;
    const auto draws = c.handler.Draw(*c.select);
    for (const char* shown : {"Zoë", "Ann]0;x", "Bot", "Player 7", "Player 9"})
        EXPECT_NE(FindText(draws, shown), nullptr) << shown;
    EXPECT_EQ(FindText(draws, "Foe"), nullptr); // the other team is not listed

    ChatPacket line;
    line.slot = 1;
    line.scope = static_cast<uint32_t>(ChatScope::All);
    line.text = "gl";
    c.server.Send(line);
    c.PumpAWhile();
    ASSERT_EQ(c.select->chat.Lines().size(), 1u);
    EXPECT_EQ(c.select->chat.Lines()[0].name, "Foe");
    EXPECT_EQ(c.select->chat.Lines()[0].nameColor, NameColorOfSlot(1));

    struct Case {
        std::string typed;
        bool sent;
        ChatScope scope;
        std::string text;
    };
    const Case cases[] = {
        {"mid", true, ChatScope::Team, "mid"},
        {"/all gl hf", true, ChatScope::All, "gl hf"},
        {"/all", false, ChatScope::All, ""},
    };
    for (const Case& k : cases) {
        c.select->OnKeyDown(Key::Enter);
        ASSERT_TRUE(c.select->chat.IsOpen());
        for (char ch : k.typed)
            c.select->OnText(std::string(1, ch));
        c.select->OnKeyDown(Key::Enter);
        const std::vector<Bytes> sent = c.Sent();
        ASSERT_EQ(sent.size(), k.sent ? 1u : 0u) << k.typed;
        if (!k.sent)
            continue;
        const auto command = Read<ChatCmd>(sent[0]);
        EXPECT_EQ(command.scope, k.scope) << k.typed;
        EXPECT_EQ(command.text, k.text) << k.typed;
    }
}

// Names and roles whole (no word wider than its box), everything inside the window, at the
// default size and at full HD.
TEST(CharacterSelectRoster, LayoutFitsTheWindowAndKeepsWordsWhole)
{
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Connected c(w, h, true);
        c.Deliver({Pick(0, 0), Pick(2, 1, true), Pick(4, -1), Pick(6, -1), Pick(8, -1)});
        const auto draws = c.handler.Draw(*c.select);
        for (const Draw2D& d : draws) {
            EXPECT_GE(d.rect.left, 0) << d.text;
            EXPECT_GE(d.rect.top, 0) << d.text;
            EXPECT_LE(d.rect.right, float(w)) << d.text;
            EXPECT_LE(d.rect.bottom, float(h)) << d.text;
            if (d.kind != Draw2D::Kind::Text)
                continue;
            std::istringstream words(d.text);
            for (std::string word; words >> word;)
                EXPECT_LE(float(word.size() * kGlyphAdvance), d.rect.right - d.rect.left) << d.text;
        }
        for (const ChampionRow& row : kChampions) {
            ASSERT_NE(FindText(draws, row.name), nullptr) << row.name;
            ASSERT_NE(FindText(draws, row.role), nullptr) << row.role;
        }
        // The cards side by side without overlap, the portraits square and larger at full HD.
        for (int k = 1; k < kChampionCount; ++k)
            EXPECT_GT(c.select->CardRect(ChampionId(k)).x, c.select->CardRect(ChampionId(k - 1)).x +
                                                               c.select->CardRect(ChampionId(k - 1)).w);
        EXPECT_GE(c.select->CardRect(ChampionId::Mage).h - 88, h / 6);
    }
}

// Against a server that never answered the Hello: the original screen, whole caption.
TEST(CharacterSelectOriginal, OneChampionCaptionBesideItsIcon)
{
    Connected c(1024, 768, false);
    EXPECT_FALSE(c.select->ShowsRoster());
    const auto draws = c.handler.Draw(*c.select);
    const Draw2D* caption = FindText(draws, "FootballPerson");
    ASSERT_NE(caption, nullptr);
    EXPECT_GE(caption->rect.right - caption->rect.left, 14.0f * kGlyphAdvance);
    const Draw2D* icon = nullptr;
    for (const Draw2D& d : draws)
        if (d.kind == Draw2D::Kind::Bitmap && d.rect.top == 100)
            icon = &d;
    ASSERT_NE(icon, nullptr);
    EXPECT_GE(caption->rect.left, icon->rect.right);
    EXPECT_EQ(FindText(draws, "Choose your champion"), nullptr);
    c.ClickLockIn(); // Lock In needs no choice here
    const std::vector<Bytes> sent = c.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), PacketType::LobbyReady);
}

} // namespace
} // namespace Dravo
