#include "Link.h"

#include <algorithm>
#include <cmath>

namespace Netsim {

Link::Link(const LinkSetup& setup, uint32_t seed) : setup(setup), random(seed) {}

double Link::Uniform()
{
    return static_cast<double>(random()) / 4294967296.0;
}

int64_t Link::DelayUs()
{
    // delay - jitter .. delay + jitter, in whole microseconds
    const double spread = (2.0 * Uniform() - 1.0) * setup.jitterMs;
    const auto us = static_cast<int64_t>(std::llround((setup.delayMs + spread) * 1000.0));
    int64_t delay = std::max<int64_t>(0, us);
    if (Uniform() < setup.reorder)
        delay = static_cast<int64_t>(setup.delayMs + setup.jitterMs) * 1000 + kReorderHoldUs;
    return delay;
}

std::vector<int64_t> Link::Schedule(int64_t nowUs)
{
    // Every draw happens for every datagram, so one decision never shifts the others.
    const bool lost = Uniform() < setup.loss;
    const bool twice = Uniform() < setup.duplicate;
    const int64_t first = DelayUs();
    const int64_t second = DelayUs();
    if (lost)
        return {};
    if (twice)
        return {nowUs + first, nowUs + second};
    return {nowUs + first};
}

} // namespace Netsim
