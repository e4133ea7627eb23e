// Base of the engine systems that run once per frame.
#pragma once

namespace Dravo {

class DravoSystem {
public:
    virtual ~DravoSystem() = default;
    virtual void Update() = 0;
};

} // namespace Dravo
