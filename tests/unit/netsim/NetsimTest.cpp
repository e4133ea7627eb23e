// netsim's decisions for one direction (seeded: which datagrams go, how many copies, when) and
// the addresses it accepts.
//
// Sections: the link · the addresses.
#include "Endpoint.h"
#include "Link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Netsim {
namespace {

constexpr int64_t kMs = 1000;

// ---- The link -------------------------------------------------------------------------------

// What a link did with `count` datagrams received 1 ms apart.
struct Outcome {
    int dropped = 0, duplicated = 0;
    std::vector<std::vector<int64_t>> delays; // per datagram, each copy's delay in µs
};

Outcome Feed(const LinkSetup& setup, uint32_t seed, int count)
{
    Link link(setup, seed);
    Outcome outcome;
    for (int i = 0; i < count; ++i) {
        const int64_t now = int64_t(i) * kMs;
        std::vector<int64_t> delays;
        for (int64_t at : link.Schedule(now))
            delays.push_back(at - now);
        outcome.dropped += delays.empty();
        outcome.duplicated += delays.size() == 2;
        outcome.delays.push_back(delays);
    }
    return outcome;
}

// Each rate shows at its level over many datagrams, delays stay within delay ± jitter unless held
// back for reordering, and the same seed gives the same decisions while another seed does not.
TEST(NetsimLink, RatesAndDelaysFollowTheSetupAndTheSeed)
{
    const LinkSetup setup{0.05, 0.02, 0.01, 80, 20};
    const int count = 20000;
    const Outcome outcome = Feed(setup, 1, count);
    EXPECT_NEAR(outcome.dropped / double(count), 0.05, 0.006);
    EXPECT_NEAR(outcome.duplicated / double(count), 0.02 * 0.95, 0.004);

    int copies = 0, held = 0;
    int64_t sum = 0, low = INT64_MAX, high = 0;
    for (const auto& delays : outcome.delays) {
        for (int64_t d : delays) {
            ++copies;
            if (d == 100 * kMs + Link::kReorderHoldUs) {
                ++held;
                continue;
            }
            ASSERT_GE(d, 60 * kMs);
            ASSERT_LE(d, 100 * kMs);
            sum += d;
            low = std::min(low, d);
            high = std::max(high, d);
        }
    }
    EXPECT_NEAR(held / double(copies), 0.01, 0.003);
    EXPECT_NEAR(double(sum) / (copies - held), 80 * kMs, 1 * kMs);
    EXPECT_LT(low, 61 * kMs); // the whole jitter range is used
    EXPECT_GT(high, 99 * kMs);

    EXPECT_EQ(Feed(setup, 1, 500).delays, Feed(setup, 1, 500).delays);
    EXPECT_NE(Feed(setup, 1, 500).delays, Feed(setup, 2, 500).delays);
}

// Settings at their edges: every datagram meets the same fate.
TEST(NetsimLink, SettingsAtTheirEdges)
{
    struct Case {
        const char* name;
        LinkSetup setup;
        std::vector<int64_t> delays; // of every datagram's copies
    } cases[] = {
        {"perfect link: at once", {}, {0}},
        {"fixed delay", {0, 0, 0, 80, 0}, {80 * kMs}},
        {"everything lost", {1, 1, 1, 80, 20}, {}},
        {"everything twice", {0, 1, 0, 5, 0}, {5 * kMs, 5 * kMs}},
        {"everything held back", {0, 0, 1, 30, 10}, {40 * kMs + Link::kReorderHoldUs}},
    };
    for (const Case& c : cases)
        for (const auto& delays : Feed(c.setup, 3, 200).delays)
            ASSERT_EQ(delays, c.delays) << c.name;
    // Jitter larger than the delay: never before the datagram came.
    for (const auto& delays : Feed({0, 0, 0, 5, 20}, 3, 2000).delays)
        ASSERT_GE(delays.at(0), 0);
}

// A datagram held back is overtaken by the next one, received 1 ms later: their order swaps.
TEST(NetsimLink, HeldBackDatagramsAreOvertaken)
{
    Link link({0, 0, 0.3, 80, 0}, 5);
    int swapped = 0;
    int64_t previous = link.Schedule(0).at(0);
    for (int i = 1; i < 1000; ++i) {
        const int64_t at = link.Schedule(int64_t(i) * kMs).at(0);
        swapped += at < previous;
        previous = at;
    }
    EXPECT_GT(swapped, 150);
    EXPECT_LT(swapped, 300);
}

// ---- The addresses --------------------------------------------------------------------------

TEST(NetsimEndpoint, OnlyLoopbackAddressesWithAPort)
{
    struct Case {
        const char* text;
        const char* error; // nullptr: accepted
    } cases[] = {
        {"127.0.0.2:23119", nullptr},
        {"127.255.255.254:1", nullptr},
        {"10.0.0.2:23119", "<10.0.0.2> lies outside 127.0.0.0/8: netsim relays on loopback only"},
        {"128.0.0.1:23119", "<128.0.0.1> lies outside 127.0.0.0/8: netsim relays on loopback only"},
        {"0.0.0.0:23119", "<0.0.0.0> lies outside 127.0.0.0/8: netsim relays on loopback only"},
        {"192.168.1.20:23119", "<192.168.1.20> lies outside 127.0.0.0/8: netsim relays on loopback only"},
        {"localhost:23119", "<localhost> is not an IPv4 address"},
        {"127.0.0.1", "<127.0.0.1> needs the form ADDRESS:PORT"},
        {"127.0.0.1:0", "<0> is not a port from 1 to 65535"},
        {"127.0.0.1:65536", "<65536> is not a port from 1 to 65535"},
        {"127.0.0.1:80x", "<80x> is not a port from 1 to 65535"},
        {"127.0.0.1:", "<> is not a port from 1 to 65535"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto address = ParseLoopbackEndpoint(c.text, error);
        if (!c.error) {
            ASSERT_TRUE(address) << c.text << ": " << error;
            EXPECT_EQ(ToString(*address), c.text);
        } else {
            EXPECT_FALSE(address) << c.text;
            EXPECT_EQ(error, c.error) << c.text;
        }
    }
}

} // namespace
} // namespace Netsim
