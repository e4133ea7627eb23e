// One player of the server load: its own ENet connection (ClientNetworkManager) that joins the
// lobby, readies, locks in, and then answers every server frame with a full batch of commands,
// a share of them malformed. Counts what it sends and the frames it receives. Single-threaded.
#pragma once
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "net/ClientNetworkManager.h"

namespace Dravo::Load {

using Clock = std::chrono::steady_clock;

// One batch, sent for every server frame the client receives.
struct BatchShape {
    int commands = 16;  // packets that pass the server's framing checks: its limit for one step
    int badValues = 2;  // of those, orders with values the match must refuse (off-map, bad slot, ...)
    int malformed = 2;  // extra packets the framing checks drop before counting (size, type, garbage)
};

// What one client sent and received, whole run.
struct ClientTally {
    std::uint64_t commands = 0;        // packets with a client command's exact layout
    std::uint64_t badValues = 0;       // of those, with out-of-range values
    std::uint64_t malformed = 0;       // packets with a bad size, a bad type or garbage
    std::uint64_t packetsReceived = 0; // every server packet
    std::uint64_t framesReceived = 0;  // frame markers: one per server step
    std::vector<int> framesPerWindow;  // frames in each whole window since the own match start
    double maxFrameGapMs = 0;          // longest wait between two frames, in the match
    int disconnects = 0;               // connection lost before the client ended it
    bool matchEnded = false;           // a match end (packet 24) arrived
};

class LoadClient {
public:
    // Connects to 127.0.0.1:`port` at once; `seed` makes its orders reproducible; `window` is the
    // length of the frame-count windows. `log` takes the connection's chatter (one line a packet).
    LoadClient(std::uint16_t port, std::uint32_t seed, Clock::duration window, const BatchShape& shape,
               std::ostream& log);
    ~LoadClient();
    LoadClient(const LoadClient&) = delete;
    LoadClient& operator=(const LoadClient&) = delete;

    // Handles every pending event, then sends one batch per frame received, unless sending
    // has been stopped.
    void Update(Clock::time_point now);
    // No more batches; the connection is still serviced by Update (acknowledgements).
    void StopSending() { sending_ = false; }
    // Ends the connection, telling the server at once.
    void Disconnect();

    // When the own champion's id arrived: the match began for this client.
    std::optional<Clock::time_point> MatchStart() const { return matchStart_; }
    const ClientTally& Tally() const { return tally_; }

private:
    struct KnownUnit {
        int team = 0;
        std::uint64_t kind = 0;
        float x = 0, z = 0;
    };

    void InstallHandlers();
    void OnFrame(Clock::time_point now);
    void SendBatch();
    void SendCommand();
    void SendBadValue();
    void SendMalformed();
    std::uint64_t RandomEnemy();
    std::uint64_t RandomAlly();
    float Uniform(float low, float high);

    BatchShape shape_;
    Clock::duration window_;
    PacketHandlerTable handlers_;
    std::unique_ptr<ClientNetworkManager> network_;
    std::mt19937 random_;

    bool wasConnected_ = false;
    bool readySent_ = false;
    bool sending_ = true;
    std::uint64_t ownUnit_ = 0;
    int ownTeam_ = -1;
    std::map<std::uint64_t, KnownUnit> units_; // spawned and not despawned, own champion included
    std::optional<Clock::time_point> matchStart_;
    std::optional<Clock::time_point> lastFrame_;
    Clock::time_point now_{};
    int owedBatches_ = 0;
    ClientTally tally_;
};

} // namespace Dravo::Load
