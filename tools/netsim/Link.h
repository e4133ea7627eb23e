// One direction of the simulated network: decides, from a fixed seed, what becomes of each
// datagram (dropped, sent on once or twice) and when each copy is sent on.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

namespace Netsim {

// Rates are per datagram, 0..1; times in milliseconds. Defaults: a perfect link.
struct LinkSetup {
    double loss = 0.0;      // dropped
    double duplicate = 0.0; // sent on twice, each copy with its own delay
    double reorder = 0.0;   // held back so that the datagrams of the next kReorderHoldUs overtake it
    int delayMs = 0;        // every copy waits delay ± jitter (uniform, never below 0)
    int jitterMs = 0;
};

class Link {
public:
    // A reordered copy is held this long past the latest an ordinary copy would be sent on.
    static constexpr int64_t kReorderHoldUs = 20'000;

    Link(const LinkSetup& setup, uint32_t seed);

    // The times (µs, same clock as `nowUs`) at which the datagram received at `nowUs` is sent
    // on: none when it is dropped, two when it is duplicated. The same seed and the same
    // sequence of calls give the same answers.
    std::vector<int64_t> Schedule(int64_t nowUs);

private:
    double Uniform(); // 0 <= u < 1, from the generator's raw output (the same on every library)
    int64_t DelayUs();

    LinkSetup setup;
    std::mt19937 random;
};

} // namespace Netsim
