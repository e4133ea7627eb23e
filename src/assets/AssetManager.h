// The mounted .pak archives; assets are found by path, byte for byte.
#pragma once

namespace Dravo {

// Placeholder until the archive reader lands.
class AssetManager {
public:
    AssetManager() = default;
};

} // namespace Dravo
