// The registry's type-independent operations.
#include "audio/ComponentRegistry.h"

namespace Dravo {

void ComponentRegistry::EntityDestroyed(Entity entity)
{
    for (auto& entry : arrays)
        entry.second->EntityDestroyed(entity);
}

} // namespace Dravo
