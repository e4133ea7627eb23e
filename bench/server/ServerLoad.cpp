// server_load: the real GameServer over its ENet transport on 127.0.0.1 (a free port), and ten
// protocol clients in a child process that join, ready, lock in and then play a match sending
// the most orders the server takes (16 per player and step), some of them malformed, for a
// fixed time (default 300 s). Prints the step time (median, p99, max), the server's resident
// memory every 10 s, each client's frames per second and what the server did with the orders.
// Loopback only; stops by itself.
//
// Sections: Options · Server log · Memory · Clients (child process) · Server (this process) ·
// Report.
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "EnetTransport.h"
#include "GameServer.h"
#include "LoadClient.h"
#include "NullLog.h"
#include "assets/AssetManager.h"
#include "navmesh/NavMesh.h"

namespace {

using namespace Dravo;
using Load::Clock;
using Server::GameServer;

constexpr int kClients = GameServer::kMaxPlayers;
constexpr auto kSampleEvery = std::chrono::seconds(10); // memory samples and frame windows
constexpr auto kJoinLimit = std::chrono::seconds(60);   // from start to the match, or the run fails
constexpr auto kPollPause = std::chrono::milliseconds(1); // vantrel-server waits up to 1 ms per poll
constexpr double kStepLimitUs = 1000;                     // the step's p99 must stay below
constexpr double kMinFramesPerSecond = 54;                // 90 % of the 60 steps a second
constexpr long kFlatGrowthKb = 1024;                      // RSS growth allowed after the first minute

// ---- Options --------------------------------------------------------------------------------

struct Options {
    int seconds = 300;                     // match time under load
    std::string logPath;                   // "" = server log lines only counted
    std::string gameDir = DRAVO_GAME_DIR;  // holds Maps/Map1.pak
};

constexpr const char* kUsage =
    "usage: server_load [--seconds N] [--log FILE] [--game-dir DIR]\n"
    "  --seconds N     match time under load (default 300)\n"
    "  --log FILE      also write the server's log to FILE, flushed after every poll\n"
    "                  operation as vantrel-server's standard output is (default: lines only counted)\n"
    "  --game-dir DIR  folder holding Maps/Map1.pak (default: the build's game folder)\n";

std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const bool hasValue = k + 1 < argc;
        if (arg == "--seconds" && hasValue) {
            options.seconds = std::atoi(argv[++k]);
            if (options.seconds < 1 || options.seconds > 24 * 3600)
                return std::nullopt;
        } else if (arg == "--log" && hasValue) {
            options.logPath = argv[++k];
        } else if (arg == "--game-dir" && hasValue) {
            options.gameDir = argv[++k];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// ---- Server log -----------------------------------------------------------------------------

// What the server's log lines say, first matching pattern wins.
struct LineKind {
    const char* pattern;
    const char* label;
};
constexpr LineKind kLineKinds[] = {
    {"commands in one step", "order over the per-step limit (dropped)"},
    {"has no room for a type", "malformed: too short for a type"},
    {"shorter than the", "malformed: shorter than the header"},
    {"size field says", "malformed: size field is not the byte count"},
    {"its layout needs", "malformed: shorter than its type's layout"},
    {"its layout has", "malformed: longer than its type's layout"},
    {"is not a client packet", "malformed: not a client packet type"},
    {"not expected in", "malformed: lobby packet in the match"},
    {"dropped packet", "dropped for another reason"},
    {"command from player", "order with a valid layout, logged"},
    {"has no living champion", "refused: the champion is dead"},
    {"move refused", "refused: move off the map"},
    {"attack refused", "refused: attack on no enemy"},
    {"is cooling down", "refused: cast while cooling down"},
    {"is not cast at", "refused: cast of the wrong ability slot"},
    {"cast refused: point", "refused: cast at a point off the map"},
    {"is out of range", "refused: cast at a unit out of range"},
    {"cast refused: unit", "refused: cast at no enemy"},
    {"no clear ground", "refused: dash with no clear ground"},
    {"refused", "refused: other"},
    {" cast ability ", "ability cast"},
    {"fell behind", "server fell behind (steps skipped)"},
    {"everybody left", "everybody left"},
    {" left", "player left"},
    {"match ended", "match ended"},
    {"died:", "unit died"},
    {"respawned", "champion respawned"},
    {"minion wave", "minion wave"},
};
constexpr std::size_t kLineKindCount = std::size(kLineKinds);

// The server's log: text kept until CountLines sorts the whole lines by kind. With a sink, what
// a poll wrote goes out when the poll ends (the stream is flushed inside the timed poll), the
// way vantrel-server writes its standard output, so that cost is measured.
class ServerLog : public std::streambuf {
public:
    // Room for 1 MB of lines between two counts, touched at once so that filling it later does
    // not show as growth of the resident memory.
    explicit ServerLog(std::FILE* sink) : sink_(sink)
    {
        text_.assign(1 << 20, ' ');
        text_.clear();
    }

    // Counts every complete line written so far; call outside the timed poll.
    void CountLines()
    {
        std::size_t start = 0;
        for (std::size_t end; (end = text_.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string_view line(text_.data() + start, end - start);
            std::size_t kind = 0;
            while (kind < kLineKindCount && line.find(kLineKinds[kind].pattern) == std::string_view::npos)
                ++kind;
            ++(kind < kLineKindCount ? counts_[kind] : other_);
        }
        text_.erase(0, start);
        written_ = std::min(written_, text_.size());
    }
    std::uint64_t Count(std::string_view pattern) const
    {
        for (std::size_t k = 0; k < kLineKindCount; ++k)
            if (pattern == kLineKinds[k].pattern)
                return counts_[k];
        return 0;
    }
    const std::array<std::uint64_t, kLineKindCount>& Counts() const { return counts_; }
    std::uint64_t Other() const { return other_; }

protected:
    int overflow(int c) override
    {
        if (c != traits_type::eof())
            text_.push_back(char(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        text_.append(s, std::size_t(n));
        return n;
    }
    int sync() override
    {
        if (sink_ && written_ < text_.size()) {
            std::fwrite(text_.data() + written_, 1, text_.size() - written_, sink_);
            std::fflush(sink_);
            written_ = text_.size();
        }
        return 0;
    }

private:
    std::FILE* sink_;
    std::string text_;
    std::size_t written_ = 0; // bytes of text_ already in the sink
    std::array<std::uint64_t, kLineKindCount> counts_{};
    std::uint64_t other_ = 0;
};

// ---- Memory ---------------------------------------------------------------------------------

// Resident memory of process `pid` ("self" for this one) in kB, from /proc; 0 when unreadable.
long ResidentKb(const std::string& pid)
{
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Bytes this process has allocated and not freed, in kB (glibc's count, mapped blocks included):
// what a leak grows, while the resident size also keeps what the allocator holds on to after a
// burst.
long HeapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

double Mb(long kb)
{
    return double(kb) / 1024.0;
}

// ---- Clients (child process) ----------------------------------------------------------------

// What the child reports back through its pipe, for the cross-check with the server's log.
struct ClientTotals {
    std::uint64_t commands = 0, badValues = 0, malformed = 0;
    bool allKeptReceiving = false;
};

using ClientList = std::vector<std::unique_ptr<Load::LoadClient>>;

// Serves the clients until each has had `duration` of match and a second more (so that its last
// orders reach the server), or the time is up.
void Play(ClientList& clients, Clock::duration duration)
{
    const auto start = Clock::now();
    const auto deadline = start + kJoinLimit + duration + std::chrono::seconds(10);
    std::optional<Clock::time_point> allStopped;
    for (;;) {
        const auto now = Clock::now();
        bool allDone = true;
        for (auto& client : clients) {
            client->Update(now);
            const auto begun = client->MatchStart();
            if (begun && now - *begun >= duration)
                client->StopSending();
            else
                allDone = false;
        }
        if (allDone && !allStopped)
            allStopped = now;
        if (allStopped && now - *allStopped >= std::chrono::seconds(1))
            return;
        const bool joined = std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->MatchStart(); });
        if (now >= deadline || (now - start >= kJoinLimit && !joined))
            return;
        std::this_thread::sleep_for(kPollPause);
    }
}

// One row per client, frames counted in the whole windows of its match; returns the totals.
ClientTotals PrintClients(const ClientList& clients, Clock::duration duration, Clock::duration window)
{
    const std::size_t windows = std::size_t(duration / window);
    const double windowSeconds = std::chrono::duration<double>(window).count();
    const double seconds = std::chrono::duration<double>(duration).count();
    ClientTotals totals;
    totals.allKeptReceiving = true;
    double minFps = 1e9;
    std::cout << "\nClients (a child process; frames per second in " << windows << " windows of " << windowSeconds
              << " s of match)\n"
              << "  client  frames/s: min   mean   longest gap  packets/s  orders sent (bad values)  malformed  "
                 "disconnects\n";
    for (std::size_t k = 0; k < clients.size(); ++k) {
        const Load::ClientTally& t = clients[k]->Tally();
        int fewest = clients[k]->MatchStart() ? std::numeric_limits<int>::max() : 0;
        long frames = 0;
        for (std::size_t w = 0; w < windows; ++w) {
            const int n = w < t.framesPerWindow.size() ? t.framesPerWindow[w] : 0;
            fewest = std::min(fewest, n);
            frames += n;
        }
        const double low = windows ? fewest / windowSeconds : 0;
        const double mean = windows ? double(frames) / (double(windows) * windowSeconds) : 0;
        const bool kept = clients[k]->MatchStart() && low >= kMinFramesPerSecond && t.disconnects == 0 && !t.matchEnded;
        totals.allKeptReceiving = totals.allKeptReceiving && kept;
        minFps = std::min(minFps, low);
        totals.commands += t.commands;
        totals.badValues += t.badValues;
        totals.malformed += t.malformed;
        std::cout << std::fixed << std::setprecision(1) << "  " << std::setw(6) << k << std::setw(15) << low
                  << std::setw(7) << mean << std::setw(11) << t.maxFrameGapMs << " ms" << std::setw(11)
                  << std::setprecision(0) << double(t.packetsReceived) / seconds << std::setw(14) << t.commands
                  << " (" << t.badValues << ")" << std::setw(14) << t.malformed << std::setw(13) << t.disconnects
                  << (t.matchEnded ? "  (the match ended)" : "") << '\n';
    }
    std::cout << std::setprecision(1) << "  fewest frames per second, any client, any window: " << minFps << '\n'
              << std::flush;
    return totals;
}

// Runs the ten clients for `seconds` of match each; prints their table and returns their totals.
ClientTotals RunClients(std::uint16_t port, int seconds)
{
    Dravo::Bench::NullLog chatter; // the connections' chatter ("received a packet" for each)
    const auto duration = std::chrono::seconds(seconds);
    const auto window = std::min<Clock::duration>(kSampleEvery, duration);
    ClientList clients;
    for (int k = 0; k < kClients; ++k)
        clients.push_back(std::make_unique<Load::LoadClient>(port, 1000u + unsigned(k), window, Load::BatchShape{},
                                                             chatter));
    Play(clients, duration);
    for (auto& client : clients)
        client->Disconnect();
    return PrintClients(clients, duration, window);
}

// The child's whole life: wait for the port, play, write the totals back.
[[noreturn]] void ClientProcess(int portPipe, int totalsPipe, int seconds)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive the server
    std::uint16_t port = 0;
    if (read(portPipe, &port, sizeof port) != sizeof port)
        _exit(2);
    const ClientTotals totals = RunClients(port, seconds);
    const bool written = write(totalsPipe, &totals, sizeof totals) == sizeof totals;
    std::cout << std::flush;
    _exit(written ? 0 : 2);
}

// ---- Server (this process) ------------------------------------------------------------------

// The machine's load averages (1, 5, 15 min): other work on the cores shows in the wall times.
std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    file >> one >> five >> fifteen;
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << one << " " << five << " " << fifteen;
    return text.str();
}

std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

std::int64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The map's walkable grid, as vantrel-server loads it.
Server::Pathfinder LoadPathfinder(const std::string& gameDir)
{
    AssetManager assets;
    assets.MountArchive(gameDir + "/Maps/Map1.pak");
    NavMesh mesh;
    mesh.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
    return Server::Pathfinder(BuildNavGrid(mesh));
}

struct MemorySample {
    int second;
    long serverKb, clientsKb; // resident
    long heapKb;              // the server's heap in use
    std::size_t units;
};

// What the server loop measured in the match window.
struct ServerFigures {
    std::vector<double> stepUs, stepCpuUs; // each poll that ran steps: wall and thread CPU time
    std::vector<double> ownUs;             // the same polls' wall time outside the transport
    std::vector<double> workUs;            // every poll since the previous step, summed, per step
    std::uint64_t steps = 0, polls = 0, multiStepPolls = 0;
    std::size_t fewestPlayers = kClients;
    double windowSeconds = 0;
    std::vector<MemorySample> memory;
};

struct Percentiles {
    double median = 0, p99 = 0, max = 0;
};

Percentiles Summarize(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))]; };
    return {at(0.5), at(0.99), values.back()};
}

// Reserves `count` elements and touches their pages, so that the figures filling them later do
// not show as growth of the resident memory.
template <class Container> void ReserveResident(Container& values, std::size_t count)
{
    values.assign(count, typename Container::value_type{});
    values.clear();
}

// One progress line: the sample and the step times (wall; p99 of the thread's CPU time too)
// since the previous line.
void PrintProgress(const MemorySample& sample, std::uint64_t steps, const Percentiles& wall, const Percentiles& cpu)
{
    std::ostringstream times;
    if (steps > 0)
        times << std::fixed << std::setprecision(0) << wall.median << " / " << wall.p99 << " / " << wall.max << "  ("
              << cpu.p99 << ")";
    std::cout << std::fixed << std::setprecision(1) << std::setw(7) << sample.second << std::setw(8) << steps << "   "
              << std::left << std::setw(34) << times.str() << std::right << std::setw(9) << Mb(sample.serverKb)
              << " MB (heap " << Mb(sample.heapKb) << ")" << std::setw(11) << Mb(sample.clientsKb) << " MB" << std::setw(8) << sample.units << '\n'
              << std::flush;
}

// The ENet transport with the time spent inside it summed: the poll's time less this is the
// server's own work (orders, log lines, the simulation, its messages), apart from the system
// calls and the library that move the packets.
class TimedTransport : public Server::ServerTransport {
public:
    explicit TimedTransport(Server::ServerTransport& inner) : inner_(inner) {}

    // Microseconds spent in the transport since the previous call.
    double TakeMicros() { return std::exchange(micros_, 0.0); }

    void Service(std::vector<Server::TransportEvent>& events, int waitMs) override
    {
        Timed([&] { inner_.Service(events, waitMs); });
    }
    void Send(std::uint64_t peer, std::span<const std::uint8_t> bytes) override
    {
        Timed([&] { inner_.Send(peer, bytes); });
    }
    void SendUnreliable(std::uint64_t peer, std::span<const std::uint8_t> bytes) override
    {
        Timed([&] { inner_.SendUnreliable(peer, bytes); });
    }
    void Disconnect(std::uint64_t peer) override
    {
        Timed([&] { inner_.Disconnect(peer); });
    }
    void Flush() override
    {
        Timed([&] { inner_.Flush(); });
    }

private:
    template <class F> void Timed(F call)
    {
        const auto from = Clock::now();
        call();
        micros_ += std::chrono::duration<double, std::micro>(Clock::now() - from).count();
    }

    Server::ServerTransport& inner_;
    double micros_ = 0;
};

// Polls the server as vantrel-server does (a poll, then up to 1 ms of waiting), timing every poll
// of the match window, until the clients have gone.
ServerFigures RunServer(GameServer& server, TimedTransport& transport, ServerLog& log, pid_t clients, int seconds)
{
    ServerFigures figures;
    const std::size_t expectedSteps = std::size_t(seconds + 5) * Server::kStepsPerSecond;
    ReserveResident(figures.stepUs, expectedSteps);
    ReserveResident(figures.stepCpuUs, expectedSteps);
    ReserveResident(figures.ownUs, expectedSteps);
    ReserveResident(figures.workUs, expectedSteps);
    ReserveResident(figures.memory, std::size_t(seconds / 10 + 2));
    const std::string clientPid = std::to_string(clients);
    const auto window = std::chrono::seconds(seconds);

    const auto start = Clock::now();
    std::optional<Clock::time_point> matchStart;
    Clock::time_point nextSample;
    std::size_t windowFrom = 0; // first step of the current progress line
    bool lastSampled = false;   // the sample at the end of the window is taken
    double workSinceStep = 0;
    for (;;) {
        const bool inWindow = matchStart && Clock::now() - *matchStart < window;
        const std::uint64_t stepsBefore = server.Match() ? server.Match()->StepCount() : 0;
        const auto wall0 = Clock::now();
        const std::int64_t cpu0 = ThreadCpuNs();
        transport.TakeMicros();
        server.Poll(SteadyMs(), 0);
        log.pubsync(); // as vantrel-server flushes its output after each poll
        const std::int64_t cpu1 = ThreadCpuNs();
        const auto wall1 = Clock::now();
        log.CountLines();

        if (!matchStart && server.CurrentPhase() == GameServer::Phase::Match) {
            matchStart = nextSample = wall0;
            std::cout << "match started after " << std::chrono::duration<double>(wall0 - start).count()
                      << " s; every 10 s: step in that window, resident memory, units\n"
                      << "      s   steps   step median / p99 / max (CPU p99), us   server RSS (heap in use)"
                         "   clients RSS   units\n";
        }
        if (inWindow) {
            const double us = std::chrono::duration<double, std::micro>(wall1 - wall0).count();
            const std::uint64_t ran = server.Match() ? server.Match()->StepCount() - stepsBefore : 0;
            ++figures.polls;
            workSinceStep += us;
            if (ran > 0) {
                figures.stepUs.push_back(us);
                figures.ownUs.push_back(us - transport.TakeMicros());
                figures.stepCpuUs.push_back(double(cpu1 - cpu0) / 1000.0);
                figures.workUs.push_back(workSinceStep / double(ran));
                figures.steps += ran;
                figures.multiStepPolls += ran > 1 ? 1 : 0;
                workSinceStep = 0;
            }
            figures.fewestPlayers = std::min(figures.fewestPlayers, server.PlayerCount());
            figures.windowSeconds = std::chrono::duration<double>(wall1 - *matchStart).count();
        }
        const bool windowOver = matchStart && wall1 - *matchStart >= window;
        if ((inWindow && wall1 >= nextSample) || (windowOver && !lastSampled)) {
            lastSampled = windowOver;
            const MemorySample sample{
                int(std::chrono::duration_cast<std::chrono::seconds>(wall1 - *matchStart).count()),
                ResidentKb("self"), ResidentKb(clientPid), HeapInUseKb(),
                server.Match() ? server.Match()->Units().size() : 0};
            figures.memory.push_back(sample);
            auto since = [&](const std::vector<double>& v) {
                return std::vector<double>(v.begin() + long(windowFrom), v.end());
            };
            PrintProgress(sample, figures.steps, Summarize(since(figures.stepUs)), Summarize(since(figures.stepCpuUs)));
            windowFrom = figures.stepUs.size();
            nextSample += kSampleEvery;
        }

        // The clients end themselves; the server serves them until they have gone.
        int status = 0;
        if (waitpid(clients, &status, WNOHANG) == clients)
            return figures;
        const auto now = Clock::now();
        if ((!matchStart && now - start > kJoinLimit) || now - start > kJoinLimit + window + std::chrono::seconds(30)) {
            std::cout << "server_load: the clients did not finish in time; stopping them\n";
            kill(clients, SIGKILL);
            waitpid(clients, &status, 0);
            return figures;
        }
        std::this_thread::sleep_for(kPollPause);
    }
}

// ---- Report ---------------------------------------------------------------------------------

void PrintTimes(const char* what, const std::vector<double>& values)
{
    const Percentiles p = Summarize(values);
    std::cout << std::fixed << std::setprecision(0) << "  " << std::left << std::setw(46) << what << std::right
              << "median " << std::setw(5) << p.median << " us   p99 " << std::setw(5) << p.p99 << " us   max "
              << std::setw(6) << p.max << " us\n";
}

// Growth of the server's resident memory from the sample at one minute (past the warm-up: the
// map fills with minions, ENet's queues reach their size) to the last; nullopt for a run too
// short to tell.
std::optional<long> GrowthKb(const std::vector<MemorySample>& memory, long MemorySample::*kb)
{
    auto from = std::find_if(memory.begin(), memory.end(), [](const MemorySample& s) { return s.second >= 60; });
    if (from == memory.end() || from + 1 == memory.end())
        return std::nullopt;
    return memory.back().*kb - (*from).*kb;
}

bool Report(const ServerFigures& f, const ServerLog& log, const ClientTotals& clients, bool clientsReported)
{
    std::cout << std::fixed << std::setprecision(1) << "\nServer (this process, one thread)\n"
              << "  steps: " << f.steps << " in " << f.windowSeconds << " s of match ("
              << double(f.steps) / std::max(1e-9, f.windowSeconds) << " a second), " << f.polls << " polls, "
              << f.multiStepPolls << " polls ran more than one step; fewest players connected: " << f.fewestPlayers
              << '\n';
    PrintTimes("step: the server's own work in that poll:", f.ownUs);
    PrintTimes("step (the poll that ran it), wall:", f.stepUs);
    PrintTimes("step (the poll that ran it), thread CPU:", f.stepCpuUs);
    PrintTimes("all server work per step (every poll), wall:", f.workUs);

    std::cout << std::setprecision(1) << "  resident memory (VmRSS of this process; the clients have their own):\n   ";
    for (const MemorySample& s : f.memory)
        std::cout << ' ' << s.second << " s " << Mb(s.serverKb) << " MB;";
    std::cout << "\n  heap in use:\n   ";
    for (const MemorySample& s : f.memory)
        std::cout << ' ' << s.second << " s " << Mb(s.heapKb) << " MB;";
    const std::optional<long> growth = GrowthKb(f.memory, &MemorySample::serverKb);
    const std::optional<long> heapGrowth = GrowthKb(f.memory, &MemorySample::heapKb);
    std::cout << "\n  growth from the sample at 60 s to the last: ";
    if (growth)
        std::cout << "resident " << *growth << " kB, heap in use " << *heapGrowth << " kB\n";
    else
        std::cout << "not judged, the run is too short\n";

    const std::uint64_t logged = log.Count("command from player");
    const std::uint64_t overLimit = log.Count("commands in one step");
    std::uint64_t malformed = 0;
    for (std::size_t k = 0; k < kLineKindCount; ++k)
        if (std::string_view(kLineKinds[k].label).rfind("malformed", 0) == 0)
            malformed += log.Counts()[k];
    std::cout << "\nOrders and packets (server log lines by kind, whole run)\n";
    for (std::size_t k = 0; k < kLineKindCount; ++k)
        if (log.Counts()[k] > 0)
            std::cout << "  " << std::left << std::setw(48) << kLineKinds[k].label << std::right << std::setw(10)
                      << log.Counts()[k] << '\n';
    if (log.Other() > 0)
        std::cout << "  " << std::left << std::setw(48) << "other lines" << std::right << std::setw(10) << log.Other()
                  << '\n';
    std::cout << "  orders taken for a step: " << logged - overLimit << " of " << logged << " with a valid layout";
    if (clientsReported)
        std::cout << " (clients sent " << clients.commands << ", " << clients.badValues
                  << " with bad values); malformed dropped: " << malformed << " (clients sent " << clients.malformed
                  << ")";
    std::cout << "\n";

    const Percentiles own = Summarize(f.ownUs), step = Summarize(f.stepUs), stepCpu = Summarize(f.stepCpuUs);
    const bool fast = !f.ownUs.empty() && own.p99 < kStepLimitUs;
    const bool flat = !growth || *growth < kFlatGrowthKb;
    const bool kept = clientsReported && clients.allKeptReceiving && f.fewestPlayers == kClients;
    std::cout << "\n  load average of the machine at the end (1, 5, 15 min): " << LoadAverage() << " on "
              << std::thread::hardware_concurrency() << " cores\n";
    std::cout << "\nVerdict\n"
              << "  step p99 under 1 ms:                          " << (fast ? "yes" : "NO") << std::setprecision(0)
              << " (the server's own work " << own.p99 << " us; with the transport: wall " << step.p99
              << " us, the thread's CPU time " << stepCpu.p99 << " us)\n"
              << "  memory flat (under 1 MB growth after 1 min):  " << (!growth ? "not judged" : flat ? "yes" : "NO")
              << '\n'
              << "  every client kept receiving (>= 54 frames/s in every window, never dropped): "
              << (kept ? "yes" : "NO") << '\n';
    return fast && flat && kept;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    std::cout << "server_load: ten clients against the server on 127.0.0.1 for " << options->seconds
              << " s of match (load average " << LoadAverage() << ")\n"
              << "  each client answers every server frame with 16 orders (the server's limit per player and step),"
                 " 2 of them with bad values, and 2 malformed packets\n"
              << std::flush; // before the fork, so that the child does not print it again

    int portPipe[2], totalsPipe[2];
    if (pipe(portPipe) != 0 || pipe(totalsPipe) != 0) {
        std::perror("server_load: pipe");
        return 1;
    }
    const pid_t clients = fork();
    if (clients < 0) {
        std::perror("server_load: fork");
        return 1;
    }
    if (clients == 0) {
        close(portPipe[1]);
        close(totalsPipe[0]);
        ClientProcess(portPipe[0], totalsPipe[1], options->seconds);
    }
    close(portPipe[0]);
    close(totalsPipe[1]);

    try {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink(nullptr, std::fclose);
        if (!options->logPath.empty()) {
            sink.reset(std::fopen(options->logPath.c_str(), "w"));
            if (!sink)
                throw std::runtime_error("failed to open log file <" + options->logPath + ">");
        }
        ServerLog logBuffer(sink.get());
        std::ostream log(&logBuffer);

        Server::ServerOptions serverOptions;
        serverOptions.bindAddress = "127.0.0.1";
        serverOptions.port = 0;
        // Ten times the buildings' health: the players' random orders must not end the match
        // within the run (the server lets everybody go 30 s after an end).
        serverOptions.buildingHealthPercent = 1000;
        Server::EnetTransport enet(serverOptions.bindAddress, serverOptions.port);
        TimedTransport transport(enet);
        GameServer server(serverOptions, transport, LoadPathfinder(options->gameDir), log);
        const std::uint16_t port = enet.Port();
        if (write(portPipe[1], &port, sizeof port) != sizeof port)
            throw std::runtime_error("failed to hand the port to the clients");
        std::cout << "server listening on 127.0.0.1:" << port << std::endl;

        const ServerFigures figures = RunServer(server, transport, logBuffer, clients, options->seconds);
        ClientTotals totals;
        const bool clientsReported = read(totalsPipe[0], &totals, sizeof totals) == sizeof totals;
        return Report(figures, logBuffer, totals, clientsReported) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "server_load: " << e.what() << '\n';
        kill(clients, SIGKILL);
        waitpid(clients, nullptr, 0);
        return 1;
    }
}
