// LAN discovery: the records against hand-written bytes, what a received record must pass,
// name sanitising, the query targets, and the client's search against a responder on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "net/LanDiscovery.h"
#include "net/LanSearch.h"
#include "support/LanResponder.h"

namespace Dravo::Networking {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const LanRecord& record)
{
    return Bytes(record.begin(), record.end());
}

LanServerInfo SampleInfo()
{
    LanServerInfo info;
    info.nonce = 0xA1B2C3D4;
    info.serverId = 0x01020304;
    info.gamePort = 23119;
    info.players = 3;
    info.maxPlayers = 10;
    info.state = LanGameState::Match;
    info.name = "Den";
    return info;
}

TEST(LanDiscovery, QueryAndReplyBytes)
{
    const Bytes query = ToBytes(EncodeLanQuery(0xA1B2C3D4));
    Bytes expected(kLanRecordSize, 0);
    const std::uint8_t head[] = {'V', 'N', 'T', 'Q', 1, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1};
    std::copy(std::begin(head), std::end(head), expected.begin());
    EXPECT_EQ(query, expected);
    EXPECT_EQ(DecodeLanQuery(query), 0xA1B2C3D4u);

    const Bytes reply = ToBytes(EncodeLanReply(SampleInfo()));
    expected.assign(kLanRecordSize, 0);
    const std::uint8_t replyHead[] = {'V',  'N',  'T',  'R',  1, 0, 0x4F, 0x5A, 0xD4, 0xC3, 0xB2, 0xA1,
                                      0x04, 0x03, 0x02, 0x01, 3, 10, 1,   0,    'D',  'e',  'n'};
    std::copy(std::begin(replyHead), std::end(replyHead), expected.begin());
    EXPECT_EQ(reply, expected);

    const std::optional<LanServerInfo> back = DecodeLanReply(reply);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nonce, 0xA1B2C3D4u);
    EXPECT_EQ(back->serverId, 0x01020304u);
    EXPECT_EQ(back->gamePort, 23119);
    EXPECT_EQ(back->players, 3);
    EXPECT_EQ(back->maxPlayers, 10);
    EXPECT_EQ(back->state, LanGameState::Match);
    EXPECT_EQ(back->name, "Den");

    // A name of exactly the field's size has no terminator and still reads back whole.
    LanServerInfo full = SampleInfo();
    full.name = std::string(kLanNameBytes, 'x') + "cut";
    EXPECT_EQ(DecodeLanReply(ToBytes(EncodeLanReply(full)))->name, std::string(kLanNameBytes, 'x'));
}

// Each case changes a valid record; none of them may be taken for a query or a reply.
TEST(LanDiscovery, MalformedRecordsAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
    };
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"one byte short", [](Bytes& b) { b.pop_back(); }},
        {"one byte long", [](Bytes& b) { b.push_back(0); }},
        {"twice as long", [](Bytes& b) { b.insert(b.end(), b.begin(), b.end()); }},
        {"wrong magic", [](Bytes& b) { b[0] ^= 0x20; }},
        {"version 0", [](Bytes& b) { b[4] = 0; }},
        {"version 2", [](Bytes& b) { b[4] = 2; }},
        {"version 257", [](Bytes& b) { b[5] = 1; }},
    };
    const Bytes query = ToBytes(EncodeLanQuery(7));
    const Bytes reply = ToBytes(EncodeLanReply(SampleInfo()));
    for (const Case& c : cases) {
        Bytes q = query;
        c.change(q);
        EXPECT_FALSE(DecodeLanQuery(q)) << c.what;
        Bytes r = reply;
        c.change(r);
        EXPECT_FALSE(DecodeLanReply(r)) << c.what;
    }
    // One kind is never read as the other: a server does not answer another server's reply.
    EXPECT_FALSE(DecodeLanQuery(reply));
    EXPECT_FALSE(DecodeLanReply(query));

    // Reply fields out of range.
    const std::pair<const char*, std::function<void(Bytes&)>> fields[] = {
        {"game port 0", [](Bytes& b) { b[6] = b[7] = 0; }},
        {"11 of 10 players", [](Bytes& b) { b[16] = 11; }},
        {"state 2", [](Bytes& b) { b[18] = 2; }},
    };
    for (const auto& [what, change] : fields) {
        Bytes r = reply;
        change(r);
        EXPECT_FALSE(DecodeLanReply(r)) << what;
    }
}

TEST(LanDiscovery, NamesAreCutAndMadePrintable)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Den", "Den"},
        {"  spaced out  ", "spaced out"},
        {"tab\there", "tab?here"},
        {"bell\x07\x1b[2J", "bell??[2J"},
        {"caf\xc3\xa9", "caf??"},
        {"\x7f", "?"},
        {std::string("zero\0after", 10), "zero"},
        {std::string(40, 'n'), std::string(kLanNameBytes, 'n')},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [name, clean] : cases)
        EXPECT_EQ(SanitizeLanName(name), clean) << name;

    // A reply's name field is sanitised too, whatever its bytes.
    Bytes reply = ToBytes(EncodeLanReply(SampleInfo()));
    for (std::size_t i = 0; i < kLanNameBytes; ++i)
        reply[20 + i] = static_cast<std::uint8_t>(0x80 + i);
    EXPECT_EQ(DecodeLanReply(reply)->name, std::string(kLanNameBytes, '?'));
}

} // namespace
} // namespace Dravo::Networking

namespace Dravo {
namespace {

TEST(LanTargets, ListsAddressesWithOptionalPorts)
{
    ::testing::internal::CaptureStderr();
    const std::vector<LanTarget> targets =
        ParseLanTargets(" 127.0.0.1 ,127.0.0.2:4000,,bad,127.0.0.3:0,127.0.0.4:70000,localhost,127.1,10.0.0.255");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::vector<LanTarget> expected = {{0x7F000001, 23120}, {0x7F000002, 4000}, {0x0A0000FF, 23120}};
    EXPECT_EQ(targets, expected);
    EXPECT_NE(errors.find("<bad>"), std::string::npos) << errors;
    EXPECT_NE(errors.find("<127.1>"), std::string::npos) << errors;

    // The environment variable replaces the default list; an empty one queries nobody.
    ::setenv("VANTREL_LAN_QUERY", "127.0.0.5", 1);
    EXPECT_EQ(DefaultLanTargets(), (std::vector<LanTarget>{{0x7F000005, 23120}}));
    ::setenv("VANTREL_LAN_QUERY", "", 1);
    EXPECT_TRUE(DefaultLanTargets().empty());
    ::unsetenv("VANTREL_LAN_QUERY");
}

// Polls `search` until it lists `count` servers or a second has passed.
void PollFor(LanSearch& search, std::size_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (search.Servers().size() < count && std::chrono::steady_clock::now() < end) {
        search.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Only a valid reply to the current query is listed, once per server, whatever else arrives.
TEST(LanSearch, ListsValidRepliesToTheCurrentQueryOnce)
{
    using namespace Networking;
    Testing::LanResponder responder;
    LanSearch search;
    EXPECT_FALSE(search.ElapsedMs());
    ASSERT_TRUE(search.Start({{0x7F000001, responder.port}}));
    const std::optional<std::uint32_t> nonce = responder.WaitForQuery(1000);
    ASSERT_TRUE(nonce);

    LanServerInfo info;
    info.nonce = *nonce;
    info.serverId = 42;
    info.gamePort = 4000;
    info.players = 2;
    info.name = "Den";
    LanServerInfo stale = info;
    stale.nonce = *nonce + 1;
    stale.serverId = 43;
    LanRecord valid = EncodeLanReply(info);
    std::vector<std::uint8_t> longer(valid.begin(), valid.end());
    longer.push_back(0); // a valid reply with one byte more
    LanRecord badVersion = valid;
    badVersion[4] = 2;
    responder.Send(EncodeLanReply(stale));
    responder.Send(longer);
    responder.Send(badVersion);
    responder.Send(EncodeLanQuery(*nonce));
    responder.Send(valid);
    responder.Send(valid); // the same server again (reached twice, e.g. broadcast and loopback)

    PollFor(search, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    search.Poll();
    ASSERT_EQ(search.Servers().size(), 1u);
    const LanServer& server = search.Servers()[0];
    EXPECT_EQ(server.address, "127.0.0.1");
    EXPECT_EQ(server.gamePort, 4000);
    EXPECT_EQ(server.name, "Den");
    EXPECT_EQ(server.players, 2);
    EXPECT_EQ(server.maxPlayers, 10);
    EXPECT_EQ(server.state, LanGameState::Lobby);
    EXPECT_GE(server.roundTripMs, 0);
    EXPECT_LT(server.roundTripMs, 1000);

    // A new search forgets the list and a reply to the old query.
    ASSERT_TRUE(search.Start({{0x7F000001, responder.port}}));
    EXPECT_TRUE(search.Servers().empty());
    ASSERT_TRUE(responder.WaitForQuery(1000));
    responder.Send(valid);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    search.Poll();
    EXPECT_TRUE(search.Servers().empty());
}

} // namespace
} // namespace Dravo
