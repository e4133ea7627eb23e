// The component registry and its arrays: per-type arrays, snapshots, lookups of missing keys.
#include "audio/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Dravo;

namespace {

// Checks how components are stored per type and per entity, using two small unrelated types as
// sample components. The registry hands out one array for each type; entities are added to, looked
// up in and removed from that array. Listing entities returns a copy, while destroying an entity
// reaches across the arrays of both types.
struct Health {
    int points = 0;
};
struct Name {
    std::string text;
};

} // namespace

// A caller may hold on to the array reference, since asking again for the same type gives the same
// object.
TEST(ComponentRegistry, GivesEachTypeItsOwnArrayForTheRegistrysLife)
{
    ComponentRegistry registry;
    ComponentArray<Health>& health = registry.GetComponentArray<Health>();
    EXPECT_EQ(&health, &registry.GetComponentArray<Health>());
    // Pointers to two different array types cannot be compared directly, hence the casts to void*.
    EXPECT_NE(static_cast<void*>(&health), static_cast<void*>(&registry.GetComponentArray<Name>()));

    health.Add(7, Health{70});
    EXPECT_EQ(registry.GetComponentArray<Health>().Get(7).points, 70);
    EXPECT_FALSE(registry.GetComponentArray<Name>().Has(7));
    health.Remove(7);

    // Registries are ordinary objects: another one has arrays of its own.
    ComponentRegistry other;
    health.Add(8, Health{80});
    EXPECT_NE(&other.GetComponentArray<Health>(), &health);
    EXPECT_FALSE(other.GetComponentArray<Health>().Has(8));
}

TEST(ComponentRegistry, EntitiesWithIsAnAscendingSnapshot)
{
    ComponentRegistry registry;
    ComponentArray<Health>& health = registry.GetComponentArray<Health>();
    // Added out of order, with one value above the signed 32-bit maximum of 2147483647. Ordering
    // by signed value would put 4000000000 first, as -294967296.
    for (Entity e : {42u, 3u, 4000000000u, 17u})
        health.Add(e, Health{static_cast<int>(e % 100)});

    std::vector<Entity> snapshot = registry.EntitiesWith<Health>();
    EXPECT_EQ(snapshot, (std::vector<Entity>{3, 17, 42, 4000000000u}));

    // Changes the array after the list was taken: the old list must still show 17 and lack 1, and
    // only a fresh one reflects both changes.
    health.Remove(17);
    health.Add(1, Health{});
    EXPECT_EQ(snapshot, (std::vector<Entity>{3, 17, 42, 4000000000u}));
    EXPECT_EQ(registry.EntitiesWith<Health>(), (std::vector<Entity>{1, 3, 42, 4000000000u}));

    // Removing inside the loop works because it walks the returned list and not the array being
    // changed.
    for (Entity e : registry.EntitiesWith<Health>())
        health.Remove(e);
    EXPECT_TRUE(registry.EntitiesWith<Health>().empty());
}

// A missing entity has three outcomes: Remove ignores it, Find returns null and Get throws.
TEST(ComponentArray, MissingComponentThrowsOutOfRange)
{
    ComponentArray<Name> names;
    names.Add(5, Name{"five"});
    names.Remove(9); // removing what is not there changes nothing
    EXPECT_EQ(names.Get(5).text, "five");
    EXPECT_EQ(names.Find(6), nullptr);
    try {
        names.Get(6);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        // The message is compared letter for letter, so rewording it breaks this test.
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
    const ComponentArray<Name>& constNames = names;
    EXPECT_THROW(constNames.Get(6), std::out_of_range);
}

// Add never overwrites: a second one for the same entity returns false and its value is dropped.
// Replacing a component means removing the old one first.
TEST(ComponentArray, KeepsTheFirstComponentOfAnEntity)
{
    ComponentArray<Name> names;
    EXPECT_TRUE(names.Add(5, Name{"first"}));
    EXPECT_FALSE(names.Add(5, Name{"second"}));
    EXPECT_EQ(names.Get(5).text, "first");
    EXPECT_EQ(names.Size(), 1u);
}

TEST(ComponentRegistry, EntityDestroyedRemovesItsComponentsOfEveryType)
{
    ComponentRegistry registry;
    registry.GetComponentArray<Health>().Add(11, Health{1});
    registry.GetComponentArray<Health>().Add(12, Health{2});
    registry.GetComponentArray<Name>().Add(11, Name{"eleven"});

    // The caller names no component type, so the registry itself must reach both arrays. Entity 12
    // must keep its component.
    registry.EntityDestroyed(11);

    EXPECT_FALSE(registry.GetComponentArray<Health>().Has(11));
    EXPECT_FALSE(registry.GetComponentArray<Name>().Has(11));
    EXPECT_EQ(registry.GetComponentArray<Health>().Get(12).points, 2);
    registry.EntityDestroyed(12);
}
