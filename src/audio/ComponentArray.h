// Components of one type, keyed by entity: at most one per entity, kept in entity order.
#pragma once
#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Dravo {

// Entities are plain numbers; what they stand for is up to whoever attaches components.
using Entity = uint32_t;

// Untyped base, so the registry can hold arrays of every component type together.
class IComponentArray {
public:
    virtual ~IComponentArray() = default;
    // Removes the entity's component, if it has one.
    virtual void EntityDestroyed(Entity entity) = 0;
};

template <typename T>
class ComponentArray : public IComponentArray {
public:
    // Attaches a component; false (and nothing changes) when the entity already has one.
    bool Add(Entity entity, T component) { return components.emplace(entity, std::move(component)).second; }

    // The entity's component; throws std::out_of_range when it has none.
    T& Get(Entity entity) { return components.at(CheckedKey(entity)); }
    const T& Get(Entity entity) const { return components.at(CheckedKey(entity)); }

    // The entity's component, or null when it has none.
    T* Find(Entity entity)
    {
        auto it = components.find(entity);
        return it == components.end() ? nullptr : &it->second;
    }

    bool Has(Entity entity) const { return components.count(entity) != 0; }

    // Removes the entity's component; nothing happens when it has none.
    void Remove(Entity entity) { components.erase(entity); }

    void EntityDestroyed(Entity entity) override { Remove(entity); }

    // The entities with a component, ascending; a copy that later changes do not touch.
    std::vector<Entity> Entities() const
    {
        std::vector<Entity> entities;
        entities.reserve(components.size());
        for (const auto& entry : components)
            entities.push_back(entry.first);
        return entities;
    }

    size_t Size() const { return components.size(); }

    // Iteration over (entity, component) pairs in ascending entity order.
    auto begin() { return components.begin(); }
    auto end() { return components.end(); }
    auto begin() const { return components.begin(); }
    auto end() const { return components.end(); }

private:
    Entity CheckedKey(Entity entity) const
    {
        if (!components.count(entity))
            throw std::out_of_range("invalid map<K, T> key");
        return entity;
    }

    std::map<Entity, T> components;
};

} // namespace Dravo
