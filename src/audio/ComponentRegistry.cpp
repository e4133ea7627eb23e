// The one registry of the process and its type-independent operations.
#include "audio/ComponentRegistry.h"

namespace Dravo {

ComponentRegistry& ComponentRegistry::Instance()
{
    // Process-wide: built on first use (at the latest when the first system runs) and
    // destroyed at exit, after the Client and its audio system are gone.
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::EntityDestroyed(Entity entity)
{
    for (auto& entry : Instance().arrays)
        entry.second->EntityDestroyed(entity);
}

} // namespace Dravo
