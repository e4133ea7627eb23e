// Every generated asset of the game, as (asset path, bytes) pairs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ContentGen {

struct Asset {
    std::string path; // asset path as the client asks for it, e.g. "Maps/map1\map1.glb"
    std::vector<uint8_t> bytes;
};

// Models, images, the navigation mesh, the particle files and the sound effects; same bytes
// on every run.
std::vector<Asset> BuildAllAssets();

} // namespace ContentGen
