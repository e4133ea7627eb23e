// fuzz_seeds OUTDIR GENERATED GAMEDIR SETTINGS: writes the seed corpus of every fuzz target,
// one folder each under OUTDIR, from the content this build generated (GENERATED: contentgen's
// output, GAMEDIR: the packed archives, SETTINGS: the default settings.cfg) and from small
// inputs made here with the game's own writers: a skinned model, WAV files, navigation meshes,
// and packet sequences written with the packet classes (server to client: the first second
// of a match the server's simulation plays; client to server: every command of a player).
#include "FuzzInput.h"
#include "Glb.h"
#include "Image.h"
#include "PakWriter.h"
#include "Simulation.h"
#include "assets/AssetManager.h"
#include "common/ByteReader.h"
#include "navmesh/NavMesh.h"
#include "net/LanDiscovery.h"
#include "net/Packets.h"
#include "net/StateStream.h"
#include "replay/ReplayFile.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Dravo;
using namespace Dravo::Networking;
using Fuzz::Bytes;

namespace {

// Larger files make slow seeds: the map's model and archive stay out.
constexpr std::uintmax_t kMaxSeedBytes = 512 * 1024;

Bytes ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("Could not read file <" + path.string() + ">");
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())))
        throw std::runtime_error("Could not write file <" + path.string() + ">");
}

void WriteText(const fs::path& path, const std::string& text)
{
    WriteFile(path, Bytes(text.begin(), text.end()));
}

// The files below `from` with the extension, smallest seeds first, in path order.
std::vector<fs::path> FilesWithExtension(const fs::path& from, const std::string& extension)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(from))
        if (entry.is_regular_file() && entry.path().extension() == extension && entry.file_size() <= kMaxSeedBytes)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Copies each file into `to`, named after its path below `from` ("Persons_Minion.pak").
void CopyFiles(const fs::path& from, const std::string& extension, const fs::path& to)
{
    for (const fs::path& file : FilesWithExtension(from, extension)) {
        std::string name = fs::relative(file, from).string();
        std::replace(name.begin(), name.end(), '/', '_');
        WriteFile(to / name, ReadFile(file));
    }
}

template <class Packet> Bytes BytesOf(const Packet& packet)
{
    Bytes bytes;
    packet.Serialize(bytes);
    return bytes;
}

// ---- Models -------------------------------------------------------------------------------

// A box on a two-joint skin with one clip of two keys and a 2 x 2 texture: every part of the
// format the loader reads, in a few kilobytes.
Bytes SmallSkinnedModel()
{
    ContentGen::ModelDesc model;
    model.name = "seed";
    model.mesh.AddBox({-10, 0, -10}, {10, 20, 10}, 1, {});
    ContentGen::Image image(2, 2, {200, 100, 50, 255});
    model.texturePng = image.EncodePng();
    model.joints = {{"root", -1, {0, 0, 0}}, {"top", 0, {0, 10, 0}}};
    ContentGen::Clip clip;
    clip.name = "idle";
    clip.times = {0.0f, 0.5f};
    clip.rotations = {{{}, {}}, {{}, ContentGen::AxisAngle({0, 1, 0}, 45)}};
    clip.translations = {{{}, {}}, {{0, 10, 0}, {0, 12, 0}}};
    model.clips = {clip};
    return ContentGen::WriteGlb(model);
}

// The JSON chunk of a glTF binary file: its length at 12, the text from 20.
Bytes JsonChunk(const Bytes& glb)
{
    ByteReader reader(glb);
    const std::string_view text = reader.Text(20, reader.U32(12));
    return Bytes(text.begin(), text.end());
}

// ---- WAV files ----------------------------------------------------------------------------

void Put16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
Bytes Chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t extra = 0)
{
    Bytes out;
    Put16(out, tag);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * channels * bits / 8);
    Put16(out, static_cast<uint16_t>(channels * bits / 8));
    Put16(out, bits);
    Put16(out, extra);
    out.resize(out.size() + extra, 0);
    return out;
}
Bytes Riff(std::initializer_list<Bytes> chunks)
{
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    return Chunk("RIFF", body);
}

// ---- Packets ------------------------------------------------------------------------------

// The server's own messages of the first second of a match (one player in slot 0, nine bots)
// on the game's map, each step followed by a client frame, after the player's own unit.
Bytes MatchOpening(const fs::path& generated)
{
    NavMesh mesh;
    const Bytes nvm = ReadFile(generated / "Maps/map1/map1.nvm");
    mesh.Load(SplitAssetLines(nvm));
    std::ostringstream log;
    Server::SimulationSetup setup;
    setup.humanSlots[0] = true;
    setup.botCount = 9;
    setup.firstWaveStep = 30; // a wave within the second
    Server::Simulation sim(setup, Server::Pathfinder(BuildNavGrid(mesh)), log);

    Bytes input;
    UnitIdPacket own;
    own.id = sim.ChampionOfSlot(0);
    Fuzz::AppendClientPacket(input, BytesOf(own));
    for (int step = 0; step < Server::kStepsPerSecond; ++step) {
        for (const Server::Simulation::Message& message : sim.Step())
            Fuzz::AppendClientPacket(input, message);
        Fuzz::AppendClientFrame(input);
    }
    return input;
}

Bytes FrameMarker()
{
    return BytesOf(HeaderOnlyPacket(PacketType::FrameMarker));
}

// Every kind of server message about two units, a frame at a time, the roster's among them.
Bytes EveryServerMessage()
{
    std::vector<Bytes> frames[4];
    SpawnPacket champion;
    champion.unitId = 0x40000001;
    champion.kind = 2;
    champion.x = 1000;
    champion.z = -1000;
    SpawnPacket tower = champion;
    tower.unitId = 0x40000002;
    tower.kind = 1;
    tower.team = 1;
    tower.x = 1500;
    // The roster's messages: the champion's look, level, gold and items.
    UnitChampionPacket look;
    look.unitId = 0x40000001;
    look.champion = 1;
    UnitLevelPacket level;
    level.unitId = 0x40000001;
    level.level = 3;
    level.experience = 120;
    level.experienceToNext = 380;
    GoldPacket gold;
    gold.gold = 540;
    gold.change = 20;
    gold.x = 1000;
    gold.z = -1000;
    InventoryPacket inventory;
    inventory.unitId = 0x40000001;
    inventory.items = {0, -1, 6, -1, -1, 9};
    // An enemy champion that leaves the team's sight and comes back elsewhere.
    SpawnPacket enemy = champion;
    enemy.unitId = 0x40000003;
    enemy.team = 1;
    enemy.x = 1300;
    UnitChampionPacket enemyLook = look;
    enemyLook.unitId = 0x40000003;
    frames[0] = {BytesOf(champion), BytesOf(tower), BytesOf(look), BytesOf(level), BytesOf(gold), BytesOf(inventory),
                 BytesOf(enemy), BytesOf(enemyLook)};

    UnitMovePacket move;
    move.unitId = 0x40000001;
    move.x = 1100;
    move.z = -1050;
    move.facing = 90;
    UnitStatsPacket stats;
    stats.unitId = 0x40000002;
    stats.health = 500;
    stats.maxHealth = 1000;
    CooldownPacket cooldown;
    cooldown.unitId = 0x40000001;
    cooldown.slot = 2;
    cooldown.remainingMs = 5000; // starting: the caster plays its cast clip
    cooldown.fullMs = 5000;
    PlayParticlePacket attached;
    attached.unitId = 0x40000002;
    attached.path = "Persons/ChessPerson\\hit.pts";
    PlayParticlePacket ground;
    ground.x = 1200;
    ground.z = -900;
    ground.path = "Persons/ChessPerson\\blast.pts";
    UnitAttackPacket attack;
    attack.id = 0x40000001;
    UnitHiddenPacket hidden;
    hidden.id = 0x40000003;
    frames[1] = {BytesOf(move),   BytesOf(stats),  BytesOf(cooldown), BytesOf(attached),
                 BytesOf(ground), BytesOf(attack), BytesOf(hidden)};

    UnitIdlePacket idle;
    idle.unitId = 0x40000001;
    idle.x = 1100;
    idle.z = -1050;
    DespawnPacket despawn;
    despawn.id = 0x40000002;
    PlayParticlePacket death = ground;
    death.path = "Persons/ChessPerson\\death.pts";
    SpawnPacket enemyBack = enemy;
    enemyBack.x = 900;
    enemyBack.z = -700;
    frames[2] = {BytesOf(idle), BytesOf(despawn), BytesOf(death), BytesOf(enemyBack), BytesOf(enemyLook)};

    MatchEndPacket end;
    end.winningTeam = 0;
    frames[3] = {BytesOf(end)};

    Bytes input;
    UnitIdPacket own;
    own.id = 0x40000001;
    Fuzz::AppendClientPacket(input, BytesOf(own));
    for (const std::vector<Bytes>& frame : frames) {
        Fuzz::AppendClientPacket(input, FrameMarker());
        for (const Bytes& message : frame)
            Fuzz::AppendClientPacket(input, message);
        Fuzz::AppendClientFrame(input);
        Fuzz::AppendClientFrame(input);
    }
    Fuzz::AppendClientPacket(input, FrameMarker());
    return input;
}

// A match against a server that streams unit states: its Hello answer naming the stream, frame
// markers with their step (the spawns, later a despawn), and a snapshot every 2nd step, the first
// whole and each later one as the changes against the one before, which the client decodes in
// order. The snapshots also name a unit that never spawned.
Bytes StreamedMatch()
{
    Bytes input;
    HelloPacket hello;
    hello.features = Features::Roster | Features::Social | Features::Fog | Features::Stream;
    Fuzz::AppendClientPacket(input, BytesOf(hello));
    UnitIdPacket own;
    own.id = 1;
    Fuzz::AppendClientPacket(input, BytesOf(own));
    StateSnapshot previous;
    for (uint32_t step = 1; step <= 60; ++step) {
        if (step == 1 || step == 40) {
            FrameStepPacket marker;
            marker.step = step;
            Fuzz::AppendClientPacket(input, BytesOf(marker));
        }
        if (step == 1)
            for (uint64_t id : {1, 2}) {
                SpawnPacket spawn;
                spawn.unitId = id;
                spawn.kind = id == 1 ? 2 : 4;
                spawn.x = 1000;
                spawn.z = -1000;
                Fuzz::AppendClientPacket(input, BytesOf(spawn));
            }
        if (step == 40) {
            DespawnPacket despawn;
            despawn.id = 2;
            Fuzz::AppendClientPacket(input, BytesOf(despawn));
        }
        if (step % 2 == 0) {
            StateSnapshot now{step, {}};
            const float x = 1000.0f + 5.0f * static_cast<float>(step);
            const StreamClip clip = step < 20 ? StreamClip::Run : step < 30 ? StreamClip::Attack : StreamClip::Idle;
            now.units.push_back({1, QuantisePosition(x), QuantisePosition(-1000.0f), QuantiseFacing(90.0f), clip,
                                 600 - step, 600});
            if (step < 40)
                now.units.push_back({2, QuantisePosition(1000.0f), QuantisePosition(-1000.0f), 0, StreamClip::Idle, 300, 300});
            now.units.push_back({3, QuantisePosition(500.0f), QuantisePosition(-500.0f), 0, StreamClip::None, 0, 0});
            Bytes bytes;
            EncodeStateStream(now, previous.sequence == 0 ? nullptr : &previous, bytes);
            Fuzz::AppendClientPacket(input, bytes);
            previous = std::move(now);
        }
        Fuzz::AppendClientFrame(input);
    }
    return input;
}

// Names, scores, the kill feed, pings and chat about two champions: good messages, then ones
// the match leaves out (slots and teams out of range, an unknown event and scope), and text
// with malformed UTF-8, control and bidi characters.
Bytes SocialMessages()
{
    SpawnPacket own;
    own.unitId = 0x40000001;
    own.kind = 2;
    own.x = 1000;
    own.z = -1000;
    SpawnPacket enemy = own;
    enemy.unitId = 0x40000003;
    enemy.team = 1;
    enemy.x = 1400;
    PlayerNamePacket name;
    name.slot = 0;
    name.playerId = 7;
    name.name = "Den";
    PlayerNamePacket bot = name;
    bot.slot = 1;
    bot.playerId = 0;
    bot.name = "Bot \xC3\xA9\xE2\x80\xAEx\x07\xFF";
    PlayerScorePacket score;
    score.slot = 0;
    score.unitId = 0x40000001;
    score.kills = 3;
    score.deaths = 1;
    score.assists = 2;
    score.minions = 41;
    PlayerScorePacket enemyScore = score;
    enemyScore.slot = 1;
    enemyScore.unitId = 0x40000003;
    TeamScorePacket team;
    team.kills = 5;
    team.towers = 1;
    KillFeedPacket kill;
    kill.killerSlot = 0;
    kill.killerKind = 2;
    kill.victimSlot = 1;
    kill.victimTeam = 1;
    kill.multiKill = 2;
    kill.flags = KillFeedPacket::kFirstBlood;
    KillFeedPacket tower;
    tower.event = 1;
    tower.killerKind = 4;
    tower.victimTeam = 1;
    PingPacket ping;
    ping.slot = 0;
    ping.x = 1200;
    ping.z = -900;
    ChatPacket chat;
    chat.slot = 0;
    chat.scope = 1;
    chat.text = "hello \xE2\x80\x8B\x1B[31mall";
    ChatPacket notice;
    notice.scope = 2;
    notice.text = "The match begins";

    PlayerNamePacket badName = name;
    badName.slot = 10;
    PlayerScorePacket badScore = score;
    badScore.slot = -2;
    TeamScorePacket badTeam = team;
    badTeam.team = 2;
    KillFeedPacket badKill = kill;
    badKill.event = 3;
    PingPacket badPing = ping;
    badPing.slot = 99;
    ChatPacket badChat = chat;
    badChat.scope = 7;

    const std::vector<Bytes> frames[] = {
        {BytesOf(own), BytesOf(enemy), BytesOf(name), BytesOf(bot), BytesOf(score), BytesOf(enemyScore)},
        {BytesOf(team), BytesOf(kill), BytesOf(tower), BytesOf(ping), BytesOf(chat), BytesOf(notice)},
        {BytesOf(badName), BytesOf(badScore), BytesOf(badTeam), BytesOf(badKill), BytesOf(badPing), BytesOf(badChat)},
    };
    Bytes input;
    UnitIdPacket id;
    id.id = 0x40000001;
    Fuzz::AppendClientPacket(input, BytesOf(id));
    for (const std::vector<Bytes>& frame : frames) {
        Fuzz::AppendClientPacket(input, FrameMarker());
        for (const Bytes& message : frame)
            Fuzz::AppendClientPacket(input, message);
        Fuzz::AppendClientFrame(input);
        Fuzz::AppendClientFrame(input);
    }
    Fuzz::AppendClientPacket(input, FrameMarker());
    return input;
}

// Steps to the end of character select (ServerReplay::kSelectSteps), so that what follows
// reaches the match.
constexpr int kServerSelectSteps = 3;
void AppendSelectSteps(Bytes& input)
{
    for (int step = 0; step < kServerSelectSteps; ++step)
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
}

// Character select: Hellos, picks (good, taken by a teammate, out of the roster, from a player
// without the roster), locks with and without a choice, a change after a lock, a player leaving.
Bytes CharacterSelect()
{
    auto pick = [](std::int32_t champion) {
        PickChampionCmd packet;
        packet.value = champion;
        return BytesOf(packet);
    };
    HelloPacket hello;
    hello.features = 0xFFFFFFFFu;
    Bytes input;
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, pick(2));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 2, pick(2));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 1, pick(1));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 3, BytesOf(hello));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 3, pick(7));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 2, BytesOf(LobbyReadyCmd()));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, BytesOf(LobbyReadyCmd()));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, pick(3));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 2, pick(-1));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Disconnect, 1);
    AppendSelectSteps(input);
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, pick(1)); // in the match
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
    return input;
}

// Names, chat and pings: in select (a name there is refused), then in the match, from a player
// with Social and one without; scopes good and bad, a line with nothing to keep, a flood of
// lines and pings, points on and off the map.
Bytes SocialTraffic()
{
    PlayerNameCmd name;
    name.name = "  Den\x01 ";
    auto chat = [](ChatScope scope, const std::string& text) {
        ChatCmd packet;
        packet.scope = scope;
        packet.text = text;
        return BytesOf(packet);
    };
    auto ping = [](float x, float z) {
        PingCmd packet;
        packet.x = x;
        packet.z = z;
        return BytesOf(packet);
    };
    Bytes input;
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, BytesOf(name));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, chat(ChatScope::Team, "select \xE6\x97\xA5"));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 1, chat(ChatScope::All, "old client"));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 2, chat(static_cast<ChatScope>(7), "bad scope"));
    AppendSelectSteps(input);
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 2, BytesOf(name));
    for (int k = 0; k < 7; ++k)
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, chat(ChatScope::All, "line"));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 2, chat(ChatScope::Team, "\x01\x02"));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
    for (int k = 0; k < 5; ++k)
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 2, ping(1000.0f + float(k), -1000.0f));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, ping(-5.0f, 10.0f));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 1, ping(1000.0f, -1000.0f));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
    return input;
}

// State stream acknowledgements: one in select, then in the match the snapshots' own (steps
// 1, 3, 5), one never sent, one a byte short, and one from a player without the stream.
Bytes StreamAcks()
{
    auto ack = [](std::uint32_t sequence) {
        StreamAckCmd packet;
        packet.sequence = sequence;
        return BytesOf(packet);
    };
    Bytes shortAck = ack(1);
    shortAck.pop_back();
    shortAck[8] = static_cast<uint8_t>(shortAck.size());
    Bytes input;
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, ack(1));
    AppendSelectSteps(input);
    for (std::uint32_t sequence : {1u, 3u, 5u}) {
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, ack(sequence));
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
    }
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, ack(4000000000u));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 0, shortAck);
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 1, ack(5));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
    return input;
}

// Every command of a player, a step apart, from each of two players.
Bytes EveryCommand()
{
    MoveCommandPacket move;
    move.x = 1200;
    move.z = -1200;
    AttackCommandPacket attack;
    attack.id = 0x40000001;
    CastCommandPacket cast;
    cast.slot = 0;
    cast.x = 1300;
    cast.z = -1100;
    CastTargetCommandPacket castOn;
    castOn.slot = 1;
    castOn.targetId = 0x40000002;
    BuyItemCmd buy;
    buy.value = 0;
    SellItemCmd sell;
    sell.value = 0;
    const std::vector<Bytes> commands = {BytesOf(move), BytesOf(attack), BytesOf(cast), BytesOf(castOn),
                                         BytesOf(StopCommandPacket()), BytesOf(buy), BytesOf(sell)};
    Bytes input;
    AppendSelectSteps(input);
    for (const Bytes& command : commands) {
        for (std::size_t peer : {0u, 1u})
            Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, peer, command);
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
    }
    return input;
}

// Lobby packets during the match, a packet one byte long, a burst of orders in one step, a
// player leaving and a new one joining.
Bytes UnexpectedTraffic()
{
    LobbySlotPacket slot;
    slot.slot = 3;
    Bytes longMove = BytesOf(MoveCommandPacket());
    longMove.push_back(0);
    longMove[8] = static_cast<uint8_t>(longMove.size());
    Bytes input;
    AppendSelectSteps(input);
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 2, BytesOf(slot));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 2, BytesOf(LobbyReadyCmd()));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 3, longMove);
    for (int i = 0; i < 20; ++i)
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, 1, BytesOf(StopCommandPacket()));
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Disconnect, 3);
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Connect, 0);
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
    return input;
}

// A player leaves the match; a newcomer says Hello and asks for a slot with a made-up secret,
// another asks without a Hello, a third sends a command before asking.
Bytes RejoinTraffic()
{
    HelloPacket hello;
    hello.features = kKnownFeatures;
    RejoinCmd rejoin;
    rejoin.secret.fill(0x5A);
    Bytes input;
    AppendSelectSteps(input);
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Disconnect, 0);
    Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
    // Three players are left; each newcomer is the fourth (the one before it was let go).
    constexpr std::size_t newcomer = 3;
    for (int k = 0; k < 3; ++k) {
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Connect, 0);
        if (k == 0)
            Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, newcomer, BytesOf(hello));
        if (k == 2)
            Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, newcomer, BytesOf(StopCommandPacket()));
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Receive, newcomer, BytesOf(rejoin));
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
        Fuzz::AppendServerRecord(input, Fuzz::ServerOp::Step, 0);
    }
    return input;
}

// The secret of the match as it starts, and the answers to a rejoin: accepted (the match's
// messages follow), refused, no match, and an outcome no server sends.
Bytes RejoinMessages()
{
    RejoinSecretPacket secret;
    for (std::size_t i = 0; i < secret.secret.size(); ++i)
        secret.secret[i] = static_cast<uint8_t>(i * 17);
    Bytes input;
    for (uint32_t outcome : {0u, 1u, 2u, 9u}) {
        RejoinResultPacket result;
        result.result = outcome;
        Fuzz::AppendClientPacket(input, BytesOf(result));
    }
    UnitIdPacket id;
    id.id = 0x40000001;
    Fuzz::AppendClientPacket(input, BytesOf(id));
    Fuzz::AppendClientPacket(input, FrameMarker());
    Fuzz::AppendClientPacket(input, BytesOf(secret));
    Fuzz::AppendClientFrame(input);
    Fuzz::AppendClientPacket(input, FrameMarker());
    return input;
}

// The first second of the simulation's match as a replay: the own unit, then each step's frame
// marker and messages 50/3 ms apart, in frames of `framesOf` steps.
Bytes ReplayOpening(const fs::path& generated, int framesOf)
{
    NavMesh mesh;
    mesh.Load(SplitAssetLines(ReadFile(generated / "Maps/map1/map1.nvm")));
    std::ostringstream log;
    Server::SimulationSetup setup;
    setup.humanSlots[0] = true;
    setup.botCount = 9;
    setup.firstWaveStep = 30;
    Server::Simulation sim(setup, Server::Pathfinder(BuildNavGrid(mesh)), log);
    ReplayHeader header;
    header.ownUnitId = sim.ChampionOfSlot(0);
    header.startTimeMs = 1765813394000;
    Bytes file = EncodeReplayHeader(header);
    UnitIdPacket own;
    own.id = header.ownUnitId;
    Bytes raw;
    AppendReplayRecord(raw, 0, BytesOf(own));
    for (int step = 0; step < Server::kStepsPerSecond; ++step) {
        const uint32_t time = static_cast<uint32_t>(step * 50 / 3);
        AppendReplayRecord(raw, time, FrameMarker());
        for (const Server::Simulation::Message& message : sim.Step())
            AppendReplayRecord(raw, time, message);
        if ((step + 1) % framesOf == 0) {
            const Bytes frame = CompressReplayFrame(raw);
            file.insert(file.end(), frame.begin(), frame.end());
            raw.clear();
        }
    }
    return file;
}

// ---- The corpora --------------------------------------------------------------------------

void WriteSeeds(const fs::path& out, const fs::path& generated, const fs::path& game, const fs::path& settings)
{
    auto folder = [&](const char* target) {
        const fs::path dir = out / target;
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    };

    const fs::path pak = folder("pak");
    CopyFiles(game, ".pak", pak);
    const std::string note = "v 0 0 0\n";
    WriteFile(pak / "two-entries.pak", BuildPak({{"a\\b.txt", {'h', 'i'}}, {"Maps/map1\\map1.nvm", {note.begin(), note.end()}}}));

    const Bytes model = SmallSkinnedModel();
    const fs::path gltf = folder("gltf");
    CopyFiles(generated, ".glb", gltf);
    WriteFile(gltf / "small-skinned.glb", model);

    const fs::path json = folder("json");
    for (const fs::path& file : FilesWithExtension(gltf, ".glb"))
        WriteFile(json / (file.stem().string() + ".json"), JsonChunk(ReadFile(file)));
    WriteText(json / "values.json", "[null, true, false, -12, 3.5e-2, \"text\", {\"a\": [], \"b\": {}}]");

    const fs::path navmesh = folder("navmesh");
    CopyFiles(generated, ".nvm", navmesh);
    WriteText(navmesh / "square.nvm", "# two triangles\nv 0 0 0\nv 200 0 0\nv 200 0 -200\nv 0 0 -200\nf 0 1 2\nf 0 2 3\n");
    WriteText(navmesh / "strip.nvm", "v 0 0 0\r\nv 100 1 0\r\nv 0 2 -100\r\nv 100 3 -100\r\nv 0 0 -200\r\nf 0 1 2\r\nf 1 3 2\r\nf 2 3 4\r\n");

    CopyFiles(generated, ".pts", folder("particles"));
    CopyFiles(generated, ".emt", folder("emitter"));

    WriteFile(folder("settings") / "settings.cfg", ReadFile(settings));

    const fs::path wav = folder("wav");
    Bytes pcm;
    for (int i = 0; i < 64; ++i)
        Put16(pcm, static_cast<uint32_t>(i * 1000));
    WriteFile(wav / "pcm16-mono.wav", Riff({Chunk("fmt ", Format(1, 1, 8000, 16)), Chunk("data", pcm)}));
    WriteFile(wav / "float-stereo-list.wav",
              Riff({Chunk("LIST", {'I', 'N', 'F', 'O'}), Chunk("fmt ", Format(3, 2, 44100, 32)), Chunk("data", Bytes(32, 0))}));
    WriteFile(wav / "extensible.wav", Riff({Chunk("fmt ", Format(0xFFFE, 2, 48000, 16, 22)), Chunk("data", Bytes(16, 1))}));

    const fs::path client = folder("client_packets");
    WriteFile(client / "match-opening.bin", MatchOpening(generated));
    WriteFile(client / "every-message.bin", EveryServerMessage());
    WriteFile(client / "social.bin", SocialMessages());
    WriteFile(client / "streamed-match.bin", StreamedMatch());
    WriteFile(client / "rejoin.bin", RejoinMessages());

    const fs::path server = folder("server_packets");
    WriteFile(server / "every-command.bin", EveryCommand());
    WriteFile(server / "unexpected-traffic.bin", UnexpectedTraffic());
    WriteFile(server / "character-select.bin", CharacterSelect());
    WriteFile(server / "social.bin", SocialTraffic());
    WriteFile(server / "rejoin.bin", RejoinTraffic());
    WriteFile(server / "stream-acks.bin", StreamAcks());

    const fs::path replay = folder("replay");
    WriteFile(replay / "opening.vrp", ReplayOpening(generated, 20));
    Bytes cut = ReplayOpening(generated, 30);
    cut.resize(cut.size() - 40);
    WriteFile(replay / "cut-short.vrp", cut);

    const fs::path lan = folder("lan");
    const Networking::LanRecord query = Networking::EncodeLanQuery(0x12345678);
    WriteFile(lan / "query.bin", Bytes(query.begin(), query.end()));
    Networking::LanServerInfo info;
    info.nonce = 0x12345678;
    info.serverId = 77;
    info.players = 3;
    info.state = Networking::LanGameState::Match;
    info.name = "lan party";
    const Networking::LanRecord reply = Networking::EncodeLanReply(info);
    WriteFile(lan / "reply.bin", Bytes(reply.begin(), reply.end()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR GENERATED GAMEDIR SETTINGS\n");
        return 2;
    }
    try {
        WriteSeeds(argv[1], argv[2], argv[3], argv[4]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
