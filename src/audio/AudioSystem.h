// The client's sound output.
#pragma once
#include "audio/DravoSystem.h"

namespace Dravo {

// Placeholder until the OpenAL output lands: starts nothing and plays nothing.
class AudioSystem : public DravoSystem {
public:
    bool Init() { return false; }
    void Update() override {}
    void SetMasterVolume(float) {}
};

} // namespace Dravo
