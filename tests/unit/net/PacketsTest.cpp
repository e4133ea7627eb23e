// Packet layouts against hand-written bytes, and the checks on received packets.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <type_traits>

#include "net/Packets.h"

namespace Dravo::Networking {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "0a ff 10" -> {0x0a, 0xff, 0x10}; spaces are only for reading.
Bytes Hex(const std::string& text)
{
    Bytes bytes;
    // All non-space characters are gathered first, so the grouping in the text has no effect on
    // the bytes: "0a000000 ff" and "0a 00 00 00 ff" give the same five bytes.
    std::string digits;
    for (char c : text) {
        // The cast is needed because std::isspace is undefined for negative values, which a plain
        // char may hold.
        if (!std::isspace(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    // Two digits make one byte. Testing i + 1 rather than subtracting from size() keeps empty text
    // from wrapping around, and an odd last digit is dropped without an error. A pair with no hex
    // digit at the front makes std::stoul throw, which fails the test that called this.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// `hex` followed by zero bytes to fill a field of `bytes` bytes (a text field's layout).
std::string Field(const std::string& hex, std::size_t bytes)
{
    // The lengths here are in hex digits, two to a byte: Field("44656e", 64) is 6 digits plus 122
    // zeros, 128 digits for 64 bytes. `hex` must therefore hold no spaces, since they would be
    // counted as digits, and must not be longer than the field, or the unsigned subtraction wraps
    // and the string constructor throws.
    return hex + std::string(2 * bytes - hex.size(), '0');
}

// `hex` `count` times.
std::string Repeat(const std::string& hex, std::size_t count)
{
    // Used where a text field has to be filled to its last byte, leaving no zero to end it:
    // Repeat("41", 64) is a 64-byte field of 'A'.
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += hex;
    return out;
}

// One row of the layout table. The two factories hide the concrete packet class, so a single array
// and a single test body can cover all the rows. The size is written out separately from the hex
// text, so that a slip in either one shows up as a disagreement between them.
struct PacketCase {
    std::string name;
    std::uint32_t type;
    std::size_t size;
    // Part of the key together with the type, because one number can mean two layouts: type 8 is
    // the 36-byte UnitMove from the server but the 24-byte MoveCommand from a client.
    Sender sender;
    // Each call builds a new packet, so the one that is written and the one that is read back
    // share no state.
    std::function<std::unique_ptr<BasePacket>()> makeFilled;
    std::function<std::unique_ptr<BasePacket>()> makeEmpty;
    // The whole packet as it travels, header included, with the numbers in little-endian order.
    std::string hex;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as PacketCase. Without it a failure would show the raw bytes of the
// struct.
void PrintTo(const PacketCase& c, std::ostream* os)
{
    *os << c.name;
}

// P must be named at the call, as it can't be deduced from a lambda. Once it is fixed, an
// `[](auto& p)` lambda converts to std::function<void(P&)> and `p` is the concrete packet, so each
// row can set its own fields directly.
template <class P>
PacketCase Case(std::string name, std::uint32_t type, std::size_t size, Sender sender,
                std::function<void(P&)> fill, std::string hex)
{
    return {std::move(name), type, size, sender,
            [fill] {
                // Built as P because `fill` needs the concrete fields; only afterwards is
                // ownership handed over as a BasePacket pointer.
                auto packet = std::make_unique<P>();
                fill(*packet);
                return std::unique_ptr<BasePacket>(std::move(packet));
            },
            [] { return std::unique_ptr<BasePacket>(std::make_unique<P>()); }, std::move(hex)};
}

// Values whose bytes differ, so a swapped byte order or field shows. Floats: 1.5 = 3fc00000,
// -2 = c0000000, 100 = 42c80000, 0.25 = 3e800000, 90 = 42b40000.
// Header: type, reserved zero word, uint64 size.
const PacketCase kCases[] = {
    Case<LobbySlotPacket>("LobbySlot", 0, 29, Sender::Server,
        [](auto& p) { p.slot = 7; p.playerId = 0x0102030405060708; p.ready = true; },
        "00000000 00000000 1d00000000000000  07000000 0807060504030201 01"),
    Case<LobbyPlayerLeftPacket>("LobbyPlayerLeft", 1, 24, Sender::Server,
        [](auto& p) { p.id = 0x1122334455667788; },
        "01000000 00000000 1800000000000000  8877665544332211"),
    Case<LobbyReadyCmd>("LobbyReady", 4, 16, Sender::Client, [](auto&) {},
        "04000000 00000000 1000000000000000"),
    Case<LobbyGameStartPck>("LobbyGameStart", 5, 16, Sender::Server, [](auto&) {},
        "05000000 00000000 1000000000000000"),
    Case<CRemainingTimePacket>("RemainingTime", 6, 20, Sender::Server,
        [](auto& p) { p.remainingTime = -2; },
        "06000000 00000000 1400000000000000  feffffff"),
    Case<SpawnPacket>("Spawn", 7, 48, Sender::Server,
        [](auto& p) { p.unitId = 42; p.kind = 3; p.team = 1; p.x = 1.5f; p.y = -2; p.z = 100; },
        "07000000 00000000 3000000000000000  2a00000000000000 0300000000000000 01000000"
        "0000c03f 000000c0 0000c842"),
    Case<UnitMovePacket>("UnitMove", 8, 36, Sender::Server,
        [](auto& p) { p.unitId = 0x01020304; p.x = 1.5f; p.y = 0.25f; p.z = -2; p.facing = 90; },
        "08000000 00000000 2400000000000000  04030201 0000c03f 0000803e 000000c0 0000b442"),
    Case<MoveCommandPacket>("MoveCommand", 8, 24, Sender::Client,
        [](auto& p) { p.x = 1.5f; p.z = -2; },
        "08000000 00000000 1800000000000000  0000c03f 000000c0"),
    Case<UnitIdlePacket>("UnitIdle", 9, 36, Sender::Server,
        [](auto& p) { p.unitId = 5; p.x = 100; p.y = 0; p.z = -2; p.facing = 1.5f; },
        "09000000 00000000 2400000000000000  05000000 0000c842 00000000 000000c0 0000c03f"),
    Case<DespawnPacket>("Despawn", 10, 24, Sender::Server, [](auto& p) { p.id = 9; },
        "0a000000 00000000 1800000000000000  0900000000000000"),
    Case<StopCommandPacket>("StopCommand", 15, 16, Sender::Client, [](auto&) {},
        "0f000000 00000000 1000000000000000"),
    Case<AttackCommandPacket>("AttackCommand", 16, 24, Sender::Client,
        [](auto& p) { p.id = 0x0102030405060708; },
        "10000000 00000000 1800000000000000  0807060504030201"),
    Case<CastCommandPacket>("CastCommand", 17, 32, Sender::Client,
        [](auto& p) { p.slot = 2; p.x = 1.5f; p.y = 0; p.z = -2; },
        "11000000 00000000 2000000000000000  02000000 0000c03f 00000000 000000c0"),
    Case<CastTargetCommandPacket>("CastTargetCommand", 18, 28, Sender::Client,
        [](auto& p) { p.slot = 3; p.targetId = 0x0102030405060708; },
        "12000000 00000000 1c00000000000000  03000000 0807060504030201"),
    Case<UnitIdPacket>("UnitId", 19, 24, Sender::Server, [](auto& p) { p.id = 7; },
        "13000000 00000000 1800000000000000  0700000000000000"),
    Case<UnitStatsPacket>("UnitStats", 20, 28, Sender::Server,
        [](auto& p) { p.unitId = 0x01020304; p.health = 450; p.maxHealth = 600; },
        "14000000 00000000 1c00000000000000  04030201 c2010000 58020000"),
    Case<CooldownPacket>("Cooldown", 21, 36, Sender::Server,
        [](auto& p) { p.unitId = 0x0102030405060708; p.slot = 1; p.remainingMs = 1500; p.fullMs = 8000; },
        "15000000 00000000 2400000000000000  0807060504030201 01000000 dc050000 401f0000"),
    Case<PlayParticlePacket>("PlayParticle", 22, 32, Sender::Server,
        [](auto& p) { p.unitId = 3; p.x = 1.5f; p.z = -2; p.path = "UI/x"; },
        "16000000 00000000 2000000000000000  03000000 0000c03f 000000c0 55492f78"),
    Case<PlayParticlePacket>("PlayParticleEmptyPath", 22, 28, Sender::Server, [](auto&) {},
        "16000000 00000000 1c00000000000000  00000000 00000000 00000000"),
    Case<UnitAttackPacket>("UnitAttack", 23, 24, Sender::Server,
        [](auto& p) { p.id = 0x0102030405060708; },
        "17000000 00000000 1800000000000000  0807060504030201"),
    Case<MatchEndPacket>("MatchEnd", 24, 20, Sender::Server, [](auto& p) { p.winningTeam = 1; },
        "18000000 00000000 1400000000000000  01000000"),
    Case<HelloPacket>("Hello", 25, 20, Sender::Client, [](auto& p) { p.features = 0x80000001; },
        "19000000 00000000 1400000000000000  01000080"),
    Case<HelloPacket>("HelloAnswer", 25, 20, Sender::Server, [](auto& p) { p.features = 1; },
        "19000000 00000000 1400000000000000  01000000"),
    Case<PickChampionCmd>("PickChampion", 26, 20, Sender::Client, [](auto& p) { p.value = 2; },
        "1a000000 00000000 1400000000000000  02000000"),
    Case<PickStatePacket>("PickState", 26, 25, Sender::Server,
        [](auto& p) { p.slot = 7; p.champion = -1; p.locked = 1; },
        "1a000000 00000000 1900000000000000  07000000 ffffffff 01"),
    Case<UnitChampionPacket>("UnitChampion", 27, 24, Sender::Server,
        [](auto& p) { p.unitId = 0x01020304; p.champion = 3; },
        "1b000000 00000000 1800000000000000  04030201 03000000"),
    Case<UnitLevelPacket>("UnitLevel", 28, 32, Sender::Server,
        [](auto& p) { p.unitId = 5; p.level = 18; p.experience = 0x0102; p.experienceToNext = 1780; },
        "1c000000 00000000 2000000000000000  05000000 12000000 02010000 f4060000"),
    Case<GoldPacket>("Gold", 29, 32, Sender::Server,
        [](auto& p) { p.gold = 1500; p.change = -2; p.x = 1.5f; p.z = 100; },
        "1d000000 00000000 2000000000000000  dc050000 feffffff 0000c03f 0000c842"),
    Case<InventoryPacket>("Inventory", 30, 44, Sender::Server,
        [](auto& p) { p.unitId = 9; p.items = {0, -1, 6, 9, -1, 1}; },
        "1e000000 00000000 2c00000000000000  09000000 00000000 ffffffff 06000000 09000000 ffffffff 01000000"),
    Case<BuyItemCmd>("BuyItem", 31, 20, Sender::Client, [](auto& p) { p.value = 8; },
        "1f000000 00000000 1400000000000000  08000000"),
    Case<SellItemCmd>("SellItem", 32, 20, Sender::Client, [](auto& p) { p.value = 5; },
        "20000000 00000000 1400000000000000  05000000"),
    Case<PlayerNameCmd>("PlayerNameCommand", 33, 80, Sender::Client, [](auto& p) { p.name = "Den"; },
        "21000000 00000000 5000000000000000" + Field("44656e", 64)),
    Case<PlayerNamePacket>("PlayerName", 33, 92, Sender::Server,
        [](auto& p) { p.slot = 7; p.playerId = 0x0102030405060708; p.name = "Den 2"; },
        "21000000 00000000 5c00000000000000  07000000 0807060504030201" + Field("44656e2032", 64)),
    Case<ChatCmd>("ChatCommand", 34, 170, Sender::Client,
        [](auto& p) { p.scope = ChatScope::All; p.text = "hi"; },
        "22000000 00000000 aa00000000000000  01000000" + Field("6869", 150)),
    Case<ChatPacket>("Chat", 34, 174, Sender::Server,
        [](auto& p) { p.slot = ChatPacket::kServerSlot; p.scope = 2; p.text = "hi"; },
        "22000000 00000000 ae00000000000000  ffffffff 02000000" + Field("6869", 150)),
    Case<PlayerScorePacket>("PlayerScore", 35, 40, Sender::Server,
        [](auto& p) { p.slot = 3; p.unitId = 0x01020304; p.kills = 5; p.deaths = 6; p.assists = 7; p.minions = 0x0102; },
        "23000000 00000000 2800000000000000  03000000 04030201 05000000 06000000 07000000 02010000"),
    Case<TeamScorePacket>("TeamScore", 36, 28, Sender::Server,
        [](auto& p) { p.team = 1; p.kills = 9; p.towers = 2; },
        "24000000 00000000 1c00000000000000  01000000 09000000 02000000"),
    Case<KillFeedPacket>("KillFeed", 37, 44, Sender::Server,
        [](auto& p) {
            // Both slots are -1 and must come out as ffffffff. Seven 32-bit words after the
            // 16-byte header make the 44 bytes of this row.
            p.event = 1; p.killerSlot = -1; p.killerKind = 4; p.victimSlot = -1; p.victimTeam = 1;
            p.multiKill = 2; p.flags = KillFeedPacket::kFirstBlood;
        },
        "25000000 00000000 2c00000000000000  01000000 ffffffff 04000000 ffffffff 01000000 02000000 01000000"),
    Case<PingCmd>("PingCommand", 38, 24, Sender::Client, [](auto& p) { p.x = 1.5f; p.z = -2; },
        "26000000 00000000 1800000000000000  0000c03f 000000c0"),
    Case<PingPacket>("Ping", 38, 28, Sender::Server, [](auto& p) { p.slot = 4; p.x = 100; p.z = 0.25f; },
        "26000000 00000000 1c00000000000000  04000000 0000c842 0000803e"),
};

// Holds no state; it only ties the suite name to the parameter type.
class NetPacketLayout : public testing::TestWithParam<PacketCase> {};

// Checks writing and reading separately against the same hand-written bytes. A plain round trip
// would not be enough: if Serialize and Deserialize agreed on a wrong field order, it would still
// pass.
TEST_P(NetPacketLayout, SerializesToItsBytesAndReadsThemBack)
{
    const PacketCase& c = GetParam();
    Bytes expected = Hex(c.hex);
    // Checks the row itself before any packet code runs, and stops the test if its two sizes
    // disagree. For LobbySlot the 16-byte header plus 4, 8 and 1 bytes gives 29.
    ASSERT_EQ(expected.size(), c.size);

    std::unique_ptr<BasePacket> sent = c.makeFilled();
    EXPECT_EQ(sent->type, c.type);
    // Has to start empty, because Serialize appends to what the vector already holds.
    Bytes written;
    sent->Serialize(written);
    EXPECT_EQ(written, expected);

    // Every field read back: writing the read packet gives the same bytes again.
    std::unique_ptr<BasePacket> received = c.makeEmpty();
    // Reads the hand-written bytes and not `written`, so a mistake in Serialize can't feed or mask
    // one in Deserialize.
    received->Deserialize(expected);
    Bytes rewritten;
    // The fields can't be reached through a BasePacket pointer, so they are compared by way of
    // their bytes. A field that Deserialize skipped would keep its initial value and show up here
    // wherever that differs from the row's value.
    received->Serialize(rewritten);
    EXPECT_EQ(rewritten, expected);

    // The receive-side size table agrees with the class; only the particle path may vary.
    std::size_t minimum = c.type == PacketType::PlayParticle ? PlayParticlePacket::kFixedSize : c.size;
    // The lookup needs the sender as well as the type, for the numbers both sides use. The "UI/x"
    // particle row is 32 bytes long but its minimum is 28: the header, three 4-byte fields and no
    // path.
    EXPECT_EQ(FindMinimumSize(c.type, c.sender), minimum);
    // The same bytes must also pass the check for received packets, so a table entry larger than
    // the real layout would be noticed here as a refusal of a good packet.
    EXPECT_EQ(FindPacketFault(expected, c.sender), std::nullopt);
}

// The generator puts the row's name in the test name in place of an index. GoogleTest requires
// these names to be unique and made of letters, digits and underscores, which is why the two rows
// of HelloPacket are called Hello and HelloAnswer.
INSTANTIATE_TEST_SUITE_P(AllTypes, NetPacketLayout, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PacketCase>& info) { return info.param.name; });

// Deleting a derived object through a base pointer is undefined without a virtual destructor, and
// the tests above do just that through std::unique_ptr<BasePacket>. Removing the destructor stops
// the build here.
static_assert(std::has_virtual_destructor_v<BasePacket>,
              "received packets are released through BasePacket pointers");

// Several packets can share one buffer only if Serialize appends and adds no padding. The slot
// packet is 29 bytes, so after the two leading bytes the particle packet starts at the odd offset
// 31.
TEST(NetPacketAppend, PacketsLieBackToBackAfterEarlierBytes)
{
    LobbySlotPacket slot;
    slot.slot = 7;
    slot.playerId = 0x0102030405060708;
    slot.ready = true;
    PlayParticlePacket particle;
    particle.unitId = 3;
    particle.x = 1.5f;
    particle.z = -2;
    particle.path = "UI/x";

    // Stand in front as markers: a Serialize that cleared the vector or wrote from its start would
    // destroy them.
    Bytes bytes{0xaa, 0xbb};
    slot.Serialize(bytes);
    particle.Serialize(bytes);

    EXPECT_EQ(bytes, Hex("aabb"
                         "00000000 00000000 1d00000000000000  07000000 0807060504030201 01"
                         "16000000 00000000 2000000000000000  03000000 0000c03f 000000c0 55492f78"));
}

TEST(NetPacketAppend, DeserializeNeverReadsPastTheBytes)
{
    SpawnPacket spawn;
    // The size field claims 48 bytes, but the data ends after 24, right behind the unit id.
    // Reading the next field must throw rather than rely on the header.
    EXPECT_THROW(spawn.Deserialize(Hex("07000000 00000000 3000000000000000  2a00000000000000")),
                 std::out_of_range);

    // The particle path length comes from the size field: too large and too small both refuse.
    PlayParticlePacket particle;
    // Size 0x3e8 is 1000, which less the 28 fixed bytes claims a path of 972, while a single path
    // byte is present.
    EXPECT_THROW(particle.Deserialize(Hex("16000000 00000000 e803000000000000  03000000 0000c03f 000000c0 55")),
                 std::out_of_range);
    // All 28 fixed bytes are present, so only the size field can cause the refusal. It says 20,
    // and 20 - 28 in unsigned arithmetic would wrap to an enormous path length.
    EXPECT_THROW(particle.Deserialize(Hex("16000000 00000000 1400000000000000  03000000 0000c03f 000000c0")),
                 std::out_of_range);
    // The largest value the field can hold, for a path length of 2^64 - 29. The bounds check has
    // to survive numbers of this magnitude without overflowing.
    EXPECT_THROW(particle.Deserialize(Hex("16000000 00000000 ffffffffffffffff  03000000 0000c03f 000000c0")),
                 std::out_of_range);
}

// Text fields end at the first zero byte or at the field's end; what follows a zero is not
// text, and a longer text is cut to the field when written.
TEST(NetPacketText, FieldsEndAtTheFirstZeroOrTheFieldsEnd)
{
    // Exactly as long as the name field and the chat field, so neither leaves room for a
    // terminating zero.
    const std::string full64(64, 'A'), full150(150, 'B');
    // Inside this test the local type hides the Case function template used for the layout table.
    struct Case {
        std::string name;
        std::string hex;
        std::string text;
    } cases[] = {
        {"NameFull", "21000000 00000000 5000000000000000" + Repeat("41", 64), full64},
        {"NameAfterZero", "21000000 00000000 5000000000000000" + Field("44656e0078797a", 64), "Den"},
        {"NameEmpty", "21000000 00000000 5000000000000000" + Field("0041", 64), ""},
    };
    for (const Case& c : cases) {
        // A new packet for each row, so text left from the row before can't pass for a result. In
        // NameAfterZero the field holds "Den", a zero and "xyz", and only "Den" may be read.
        PlayerNameCmd name;
        name.Deserialize(Hex(c.hex));
        EXPECT_EQ(name.name, c.text) << c.name;
    }
    ChatCmd chat;
    // 0xaa is 170: the header, 4 bytes of scope and the 150-byte text.
    chat.Deserialize(Hex("22000000 00000000 aa00000000000000 00000000" + Repeat("42", 150)));
    EXPECT_EQ(chat.text, full150);
    ChatPacket relay;
    // The relayed form has a slot ahead of the scope, so it is 4 bytes longer, 174 or 0xae. The
    // text field holds "hi", a zero and "jk".
    relay.Deserialize(Hex("22000000 00000000 ae00000000000000 00000000 01000000" + Field("6869006a6b", 150)));
    EXPECT_EQ(relay.text, "hi");

    // Written: cut to the field, so the packet keeps its size.
    PlayerNamePacket longName;
    // Six characters more than fit. The written packet must still be 16 + 4 + 8 + 64 = 92 bytes,
    // and the last six are lost.
    longName.name = std::string(70, 'A');
    Bytes bytes;
    longName.Serialize(bytes);
    ASSERT_EQ(bytes.size(), 92u);
    PlayerNamePacket back;
    back.Deserialize(bytes);
    EXPECT_EQ(back.name, full64);
    ChatCmd longLine;
    longLine.text = std::string(200, 'B');
    // Serialize appends, so without this the 92 bytes of the name packet would stay in front and
    // the size check below would see 262.
    bytes.clear();
    longLine.Serialize(bytes);
    ASSERT_EQ(bytes.size(), 170u);
    chat.Deserialize(bytes);
    EXPECT_EQ(chat.text, full150);
}

// Raw bytes as they might arrive and the exact message expected for them. Here the hex text may
// contradict its own size field on purpose.
struct FaultCase {
    std::string name;
    std::string hex;
    Sender sender;
    std::string fault; // empty: the packet is fine
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class NetPacketFault : public testing::TestWithParam<FaultCase> {};

// Compares the full message, so the type and byte counts quoted in it are tested along with the
// kind of fault.
TEST_P(NetPacketFault, ChecksReceivedBytes)
{
    const FaultCase& c = GetParam();
    // The bytes are a temporary that is gone after this statement; the message is kept in a
    // std::string of its own and stays valid for the comparisons.
    std::optional<std::string> fault = FindPacketFault(Hex(c.hex), c.sender);
    if (c.fault.empty()) {
        EXPECT_EQ(fault, std::nullopt);
    } else {
        // If no fault was reported, the placeholder makes the comparison fail with a readable
        // message, where dereferencing the empty optional would be undefined.
        EXPECT_EQ(fault.value_or("<none>"), c.fault);
    }
}

// The rows also fix which fault is reported when several apply. SizeFieldPastBytes has 20 bytes,
// too few for the 48 its layout needs, yet the size field message wins. Identical bytes can differ
// by sender: the 24-byte type 8 packet is refused from the server and accepted from a client.
// Types 11 and 99 are held to no layout size, so a bare header passes, and type 11 may carry a
// tail, but its size field is still checked against what arrived.
const FaultCase kFaultCases[] = {
    {"NoRoomForType", "070000", Sender::Server, "packet of 3 bytes has no room for a type"},
    {"ShorterThanHeader", "07000000 00000000 30", Sender::Server,
     "packet of type <7>: 9 bytes, shorter than the 16-byte header"},
    {"SizeFieldPastBytes", "07000000 00000000 3000000000000000 2a000000", Sender::Server,
     "packet of type <7>: size field says 48 bytes but 20 arrived"},
    {"SizeFieldHuge", "0b000000 00000000 ffffffffffffffff", Sender::Server,
     "packet of type <11>: size field says 18446744073709551615 bytes but 16 arrived"},
    {"ShorterThanLayout", "07000000 00000000 1400000000000000 2a000000", Sender::Server,
     "packet of type <7>: 20 bytes, its layout needs 48"},
    {"MoveCommandIsNoUnitMove", "08000000 00000000 1800000000000000 0000c03f 000000c0", Sender::Server,
     "packet of type <8>: 24 bytes, its layout needs 36"},
    {"MoveCommandFromClient", "08000000 00000000 1800000000000000 0000c03f 000000c0", Sender::Client, ""},
    {"ParticleWithoutFixedPart", "16000000 00000000 1800000000000000 00000000 00000000", Sender::Server,
     "packet of type <22>: 24 bytes, its layout needs 28"},
    {"MatchEndWithoutTeam", "18000000 00000000 1000000000000000", Sender::Server,
     "packet of type <24>: 16 bytes, its layout needs 20"},
    {"PickStateWithoutLockFlag", "1a000000 00000000 1800000000000000 07000000 ffffffff", Sender::Server,
     "packet of type <26>: 24 bytes, its layout needs 25"},
    {"PickChampionFromClient", "1a000000 00000000 1400000000000000 02000000", Sender::Client, ""},
    {"InventoryCutShort", "1e000000 00000000 2800000000000000 09000000 00000000 ffffffff 06000000 09000000 ffffffff",
     Sender::Server, "packet of type <30>: 40 bytes, its layout needs 44"},
    {"GoldWithoutPoint", "1d000000 00000000 1800000000000000 dc050000 feffffff", Sender::Server,
     "packet of type <29>: 24 bytes, its layout needs 32"},
    {"PlayerNameCommandCutShort", "21000000 00000000 4f00000000000000" + Field("44", 63), Sender::Client,
     "packet of type <33>: 79 bytes, its layout needs 80"},
    {"ChatCutShort", "22000000 00000000 1800000000000000 ffffffff 02000000", Sender::Server,
     "packet of type <34>: 24 bytes, its layout needs 174"},
    {"KillFeedWithoutFlags", "25000000 00000000 2800000000000000 00000000 ffffffff 00000000 01000000 00000000 01000000",
     Sender::Server, "packet of type <37>: 40 bytes, its layout needs 44"},
    {"PingCommandWithoutZ", "26000000 00000000 1400000000000000 0000c03f", Sender::Client,
     "packet of type <38>: 20 bytes, its layout needs 24"},
    {"PingCommandIsNoPing", "26000000 00000000 1800000000000000 0000c03f 000000c0", Sender::Server,
     "packet of type <38>: 24 bytes, its layout needs 28"},
    {"FrameMarkerHeaderOnly", "0b000000 00000000 1000000000000000", Sender::Server, ""},
    {"FrameMarkerWithTail", "0b000000 00000000 1400000000000000 01020304", Sender::Server, ""},
    {"TypeUnknownToProtocol", "63000000 00000000 1000000000000000", Sender::Server, ""},
};

// A row can be run alone by its name, for example with the filter
// Cases/NetPacketFault.ChecksReceivedBytes/GoldWithoutPoint.
INSTANTIATE_TEST_SUITE_P(Cases, NetPacketFault, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

} // namespace
} // namespace Dravo::Networking
