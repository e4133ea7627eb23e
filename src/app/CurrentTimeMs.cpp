/*
 * Reduces the system clock's reading to a plain integer, keeping no state.
 */
#include "app/CurrentTimeMs.h"

#include <chrono>

namespace Dravo {

int64_t CurrentTimeMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace Dravo
