// Server packet sequences found by fuzzing, kept as regression cases: each is played into a
// fresh match as fuzz_client_packets plays its inputs (fuzz/ClientReplay.h: the connection's
// checks, the handlers, playback and one drawn frame), on the game's archives, to the end.
#include "ClientReplay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Dravo {
namespace {

TEST(PacketReplay, SequencesFoundByFuzzingPlayAndDraw)
{
    const char* files[] = {
        // A unit facing 8e22 degrees: drawing it turned the angle's whole turns into an int,
        // which no int holds (the sanitizer build reported it).
        "client-packets-facing-8e22.bin",
        // The own unit's cooldown at 2147483646 ms: counting it down in float rounded it past the
        // int range, and the conversion back overflowed.
        "client-packets-cooldown-int-max.bin",
    };
    testing::internal::CaptureStdout(); // archive listings and model loads
    Fuzz::ClientReplay replay(DRAVO_GAME_DIR);
    testing::internal::GetCapturedStdout();
    for (const char* file : files) {
        std::ifstream in(std::string(DRAVO_REGRESSION_DIR) + "/" + file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        replay.Play(bytes);
    }
}

} // namespace
} // namespace Dravo
