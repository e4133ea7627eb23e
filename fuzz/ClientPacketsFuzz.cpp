// fuzz_client_packets: server packets as the client's match receives them, a fresh match per
// input (ClientReplay.h), on the game's archives.
#include "ClientReplay.h"

#include <cstdint>
#include <span>

namespace {

Dravo::Fuzz::ClientReplay* gReplay = nullptr; // set up once: archives and renderables

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Dravo::Fuzz::SilenceOutput(); // archive listings, model loads, dropped messages
    gReplay = new Dravo::Fuzz::ClientReplay(DRAVO_GAME_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gReplay->Play(std::span(data, size));
    return 0;
}
