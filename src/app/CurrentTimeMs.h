// Wall-clock milliseconds since 1970-01-01 UTC, the one clock of the frame loop.
#pragma once
#include <cstdint>

namespace Dravo {

// Whole milliseconds since the epoch (truncated); may step backwards with the system clock.
int64_t CurrentTimeMs();

} // namespace Dravo
