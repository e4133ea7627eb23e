// A component registry: one ComponentArray per component type. The Client owns the one the
// game uses; the AudioSystem reads it and the sound effects write to it.
#pragma once
#include "audio/ComponentArray.h"

#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace Dravo {

// Main thread only: neither the registry nor the arrays take a lock.
class ComponentRegistry {
public:
    // The array of component type T, created empty on first use and kept as long as the
    // registry.
    template <typename T>
    ComponentArray<T>& GetComponentArray()
    {
        std::unique_ptr<IComponentArray>& slot = arrays[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_unique<ComponentArray<T>>();
        return static_cast<ComponentArray<T>&>(*slot);
    }

    // The entities that have a T, ascending: a snapshot, unaffected by later changes.
    template <typename T>
    std::vector<Entity> EntitiesWith()
    {
        return GetComponentArray<T>().Entities();
    }

    // Removes the entity's components of every registered type.
    void EntityDestroyed(Entity entity);

private:
    // Keyed by the type itself rather than by a hash of it, so two types can never
    // share (and miscast) one array.
    std::map<std::type_index, std::unique_ptr<IComponentArray>> arrays;
};

} // namespace Dravo
