/*
 * Exercises the sector map through four concerns: hashing and finding sectors by a two-word id,
 * finding a sector by point, reference ownership between map and sectors, and objects that change
 * sector when their position is set. The fixture gives a test one map on fake services. A sector
 * holds a reference to its map while the map can be asked to release its sectors, so teardown has
 * to break that cycle with Clear before it drops the fixture's own reference.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scene/sector_map.h"
#include "scene_fixture.h"

using kv::COrientedBox;
using kv::CSceneObject;
using kv::CSector;
using kv::CSectorMap;
using kv::CVector3;

namespace {

class SectorMapTest : public kv::testing::SceneTest {
protected:
    // Clear comes first because a living sector keeps a reference to the map. Release returning 0
    // therefore also proves that no sector survived the test.
    void TearDown() override
    {
        map->Clear();
        EXPECT_EQ(map->Release(), 0u);
        EXPECT_EQ(services.refCount, 1u) << "the map gives its services reference back";
        SceneTest::TearDown();
    }
    // The sector comes back with a reference count of 1, and the map's Clear gives up that same
    // reference. Tests use the pointer as borrowed and must not touch it after Clear unless they
    // added a reference.
    CSector* Create(uint32_t low, uint32_t high, const CVector3& minCorner = {0, 0, 0},
                    const CVector3& maxCorner = {1, 1, 1})
    {
        return CSectorMap::CreateSector(map, low, high, COrientedBox(minCorner, maxCorner));
    }

    // Must stay declared before map, whose initialiser hands the address of this member to the
    // constructor.
    kv::testing::CFakeServices services;
    CSectorMap* map = new CSectorMap(&services);
};

TEST(SectorHash, TakesTheBucketFromTheLowWordAlone)
{
    struct Case {
        uint32_t low;
        uint32_t bucket;
    };
    // 1 and 0x10000 both land in bucket 1, the collision that the next test builds on, while
    // 65537, which is 0x10001, lands in bucket 0.
    const Case cases[] = {{1, 1}, {0x10000, 1}, {0x1000, 256}, {4660, 788}, {65537, 0}, {0, 0}, {0xFFFFFFFF, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(kv::SectorHash(c.low, 0), c.bucket) << c.low;
        EXPECT_EQ(kv::SectorHash(c.low, 12345), c.bucket) << c.low;
    }
    for (uint32_t low = 0; low < 0x200000; low += 0x1111)
        EXPECT_LT(kv::SectorHash(low, 0), 4096u) << low;
}

TEST_F(SectorMapTest, SectorsSharingABucketAreFoundByTheirWholeId)
{
    // The high word does not enter the hash, so ids (1, 0), (0x10000, 0) and (1, 5) all fall into
    // bucket 1 and can be told apart only by comparing both words.
    CSector* first = Create(1, 0);
    CSector* second = Create(0x10000, 0);
    CSector* high = Create(1, 5);
    struct Case {
        uint32_t low;
        uint32_t high;
        CSector* expected;
    };
    // (1, 6) reaches the crowded bucket and must still match nothing there.
    const Case cases[] = {{1, 0, first}, {0x10000, 0, second}, {1, 5, high}, {1, 6, nullptr}, {2, 0, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(map->FindSector(c.low, c.high), c.expected) << c.low << ", " << c.high;
    // This drops the sector's single reference and destroys it; the other two sectors of the
    // bucket must stay reachable afterwards.
    high->Release();
    EXPECT_EQ(map->FindSector(1, 5), nullptr) << "a destroyed sector unlinks itself";
    EXPECT_EQ(map->FindSector(1, 0), first);
    EXPECT_EQ(map->FindSector(0x10000, 0), second);
}

TEST_F(SectorMapTest, SectorIsNamedByItsLowWordAndTypedSect)
{
    CSector* sector = Create(42, 7);
    EXPECT_STREQ(sector->GetName(), "42");
    const uint32_t type = sector->GetType();
    // Comparing bytes in memory checks the tag's storage order, not just its integer value.
    EXPECT_EQ(std::memcmp(&type, "SECT", 4), 0);
    EXPECT_EQ(sector->GetRefCount(), 1u);
    EXPECT_EQ(map->GetRefCount(), 2u) << "each sector holds its map";
}

TEST_F(SectorMapTest, PointLookupTakesTheNewestSectorThatContainsIt)
{
    // The two boxes overlap from 5 to 10 on each axis, so (7, 7, 7) lies in both and goes to the
    // later one. Corners count as inside, as (0, 0, 0) and (15, 15, 15) show.
    CSector* older = Create(1, 0, {0, 0, 0}, {10, 10, 10});
    CSector* newer = Create(2, 0, {5, 5, 5}, {15, 15, 15});
    struct Case {
        CVector3 point;
        CSector* expected;
    };
    const Case cases[] = {
        {{7, 7, 7}, newer}, {{1, 1, 1}, older}, {{0, 0, 0}, older}, {{15, 15, 15}, newer},
        {{10, 2, 2}, older}, {{-0.01f, 1, 1}, nullptr}, {{20, 0, 0}, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map->FindSectorAt(&c.point), c.expected) << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
}

TEST_F(SectorMapTest, ClearReleasesEverySector)
{
    const uint32_t ids[] = {1, 2, 3};
    for (uint32_t id : ids)
        Create(id, 0);
    CSector* held = Create(4, 0);
    // The extra reference lets this sector survive Clear, although the map no longer finds it by
    // id or by point.
    held->AddRef();
    map->Clear();
    for (uint32_t id : ids)
        EXPECT_EQ(map->FindSector(id, 0), nullptr);
    EXPECT_EQ(map->FindSector(4, 0), nullptr);
    const CVector3 inside(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(map->FindSectorAt(&inside), nullptr);
    EXPECT_EQ(map->GetRefCount(), 2u) << "only the held sector still holds the map";
    EXPECT_EQ(held->Release(), 0u);
}

TEST_F(SectorMapTest, MapOutlivesItsOwnerWhileSectorsHoldIt)
{
    CSectorMap* other = new CSectorMap(&services);
    CSectorMap::CreateSector(other, 9, 0, COrientedBox());
    // The remaining reference belongs to sector 9, so the map can still be used after its creator
    // let go.
    EXPECT_EQ(other->Release(), 1u);
    EXPECT_NE(other->FindSector(9, 0), nullptr);
    other->Clear(); // the last sector's release destroys the map
    EXPECT_EQ(CSectorMap::CreateSector(nullptr, 1, 0, COrientedBox()), nullptr);
}

TEST_F(SectorMapTest, NeighboursAreListedOnce)
{
    CSector* sector = Create(1, 0);
    // The return value is the entry's index, whether it was just added or already there. Both
    // words form the key: (3, 0) and (3, 1) are separate entries.
    EXPECT_EQ(sector->AddNeighbour(3, 0), 0u) << "first entry";
    EXPECT_EQ(sector->AddNeighbour(3, 0), 1u) << "already listed";
    EXPECT_EQ(sector->AddNeighbour(3, 1), 1u) << "second entry";
    EXPECT_EQ(sector->AddNeighbour(4, 0), 2u);
    EXPECT_EQ(sector->GetNeighbourCount(), 3u);
    EXPECT_EQ(sector->HasNeighbour(3, 1), 1);
    EXPECT_EQ(sector->HasNeighbour(4, 1), 0);
    EXPECT_EQ(sector->GetNeighbour(1).high, 1u);
}

TEST_F(SectorMapTest, MapNameIsACopyAndNullUnnamesIt)
{
    EXPECT_EQ(map->GetName(), nullptr);
    EXPECT_EQ(map->SetName("world"), 1);
    EXPECT_STREQ(map->GetName(), "world");
    EXPECT_EQ(map->SetName(nullptr), 1);
    EXPECT_EQ(map->GetName(), nullptr);
}

TEST_F(SectorMapTest, ObjectFollowsItsPositionFromSectorToSector)
{
    struct Case {
        const char* what;
        uint32_t flags;
        CVector3 to;
        uint32_t expectedSector;
    };
    // Either 0x2000 or 0x4000 lets an object change sector, and 0x2 blocks the change even when
    // 0x2000 is set.
    const Case cases[] = {
        {"into the next sector", 0x2000, {15, 0, 0}, 2},
        {"as a root", 0x4000, {15, 0, 0}, 2},
        {"within its sector", 0x2000, {9, 9, 9}, 1},
        {"outside every sector it stays", 0x2000, {50, 0, 0}, 1},
        {"without the flags it stays", 0, {15, 0, 0}, 1},
        {"locked it does not move", 0x2000 | 0x2, {15, 0, 0}, 1},
    };
    // The gap between x = 10 and x = 10.5 keeps the boxes apart, so a target point belongs to at
    // most one sector.
    CSector* sectors[] = {Create(1, 0, {0, 0, 0}, {10, 10, 10}), Create(2, 0, {10.5f, 0, 0}, {20, 10, 10})};
    for (const Case& c : cases) {
        auto* object = new CSceneObject(map);
        sectors[0]->AddChild(object);
        object->SetSectorId(1);
        // Only the sector holds the object, so a careless move would destroy it.
        object->Release();
        // The flags have to be in place before SetPosition, since that call decides whether the
        // object changes sector.
        object->SetFlags(c.flags);
        object->SetPosition(&c.to);

        EXPECT_EQ(object->GetSectorId(), c.expectedSector) << c.what;
        CSector* home = sectors[c.expectedSector - 1];
        EXPECT_EQ(home->HasChild(object, false), 1) << c.what;
        // One child in total shows that the object was neither left behind in the old sector nor
        // listed twice.
        EXPECT_EQ(sectors[0]->GetChildCount() + sectors[1]->GetChildCount(), 1u) << c.what;
        EXPECT_EQ(object->GetRefCount(), 1u) << c.what;
        // GetParent adds a reference that must be given back. It is called after the count check
        // above so that it does not disturb it.
        CSceneObject* parent = object->GetParent();
        EXPECT_EQ(parent, home) << c.what;
        if (parent)
            parent->Release();
        home->RemoveChild(object);
    }
}

TEST_F(SectorMapTest, ObjectTakesTheIdOfTheSectorItEntersAndMovesOnFromThere)
{
    // The second id is 7, not 2, so the object must take its id from the sector it enters. The
    // third stop works only if the earlier moves stored the ids they reached.
    CSector* sectors[] = {Create(1, 0, {0, 0, 0}, {10, 10, 10}), Create(7, 0, {10.5f, 0, 0}, {20, 10, 10})};
    auto* object = new CSceneObject(map);
    object->SetFlags(0x2000);
    object->SetSectorId(1);
    sectors[0]->AddChild(object);
    object->Release();
    const CVector3 stops[] = {{15, 1, 1}, {5, 1, 1}, {15, 1, 1}};
    const uint32_t expected[] = {7, 1, 7};
    for (int i = 0; i < 3; ++i) {
        object->SetPosition(&stops[i]);
        EXPECT_EQ(object->GetSectorId(), expected[i]) << "stop " << i;
        EXPECT_EQ(map->FindSector(expected[i], 0)->HasChild(object, false), 1) << "stop " << i;
    }
}

TEST_F(SectorMapTest, ObjectOfAnUnknownSectorOrWithoutAWorldStaysPut)
{
    Create(2, 0, {10, 0, 0}, {20, 10, 10});
    // The first object has a map that lacks its sector 1, and the second has no map at all. The
    // target lies inside sector 2, yet both keep id 1 while the new position is still stored.
    CSceneObject* objects[] = {new CSceneObject(map), new CSceneObject(nullptr)};
    const CVector3 to(15, 1, 1);
    for (CSceneObject* object : objects) {
        object->SetSectorId(1);
        object->SetFlags(0x2000);
        object->SetPosition(&to);
        EXPECT_EQ(object->GetSectorId(), 1u);
        CVector3 position;
        object->GetPosition(&position);
        EXPECT_EQ(position, to);
        object->Release();
    }
}

} // namespace
