// fuzz_server_packets: client packets as the reference server receives them, a fresh server
// per input (ServerReplay.h), on the game's map.
#include "ServerReplay.h"

#include <cstdint>
#include <span>

namespace {

Dravo::Fuzz::ServerReplay* gReplay = nullptr; // set up once: the map's walkable cells

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Dravo::Fuzz::SilenceOutput(); // the archive listing
    gReplay = new Dravo::Fuzz::ServerReplay(DRAVO_GAME_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gReplay->Play(std::span(data, size));
    return 0;
}
