#pragma once
// The sectors of one world: found by their 64-bit id through a hash of 4096
// buckets, and by a point through the list of all sectors, newest first.
// The map holds no reference on its sectors; each sector holds one on the
// map, so a map with sectors outlives its owner's release.

#include <cstdint>

#include "core/dynamic_array.h"
#include "engine/base/engine_string.h"
#include "engine/base/math.h"
#include "engine/base/ref_counted.h"
#include "engine/scene/scene_object.h"
#include "kv/Ref.h"
#include "kv/Types.h"

namespace kv {

struct ISceneServices;
class CSector;

constexpr uint32_t SECTOR_BUCKET_COUNT = 4096;

// The bucket of an id; only the low word counts. Always below 4096.
constexpr uint32_t SectorHash(uint32_t idLow, uint32_t /*idHigh*/)
{
    return (((idLow >> 4) & 0xFF0) + ((idLow >> 16) & 0xF)) ^ (idLow & 0xFFF);
}

class CSectorMap : public CRefCounted {
public:
    explicit CSectorMap(ISceneServices* services);
    ~CSectorMap() override;

    virtual const char* GetName();
    virtual int32_t SetName(const char* name);

    CSector* FindSector(uint32_t idLow, uint32_t idHigh) const;
    CSector* FindSectorAt(const CVector3* point) const;
    // The new sector is kept by the map's list until Clear; the caller may
    // drop the pointer. Null when the map is null or memory runs out.
    static CSector* CreateSector(CSectorMap* map, uint32_t idLow, uint32_t idHigh, COrientedBox area);
    void Clear();

private:
    friend class CSector;

    // Takes the sector out of the list and out of its bucket chain; a sector
    // linked in neither is left alone.
    void Unlink(CSector* sector);

    CSector* m_sectors = nullptr; // one reference per sector, released by hand as Clear unlinks it
    CSector* m_buckets[SECTOR_BUCKET_COUNT] = {};
    CRef<ISceneServices> m_services;
    CEngineString m_name;
};

struct SSectorId {
    uint32_t low;
    uint32_t high;
};
static_assert(sizeof(SSectorId) == 8);

class CSector : public CSceneObject {
public:
    static constexpr uint32_t TYPE = FourCC("SECT");

    ~CSector() override;

    // 1 when the pair is listed already, else the index of the new entry.
    virtual uint32_t AddNeighbour(uint32_t idLow, uint32_t idHigh);
    int32_t HasNeighbour(uint32_t idLow, uint32_t idHigh) const;
    uint32_t GetNeighbourCount() const { return m_neighbours.GetCount(); }
    SSectorId GetNeighbour(uint32_t index) const { return m_neighbours.At(index); }

    uint32_t GetIdLow() const { return m_idLow; }
    uint32_t GetIdHigh() const { return m_idHigh; }
    const COrientedBox& GetArea() const { return m_area; }

private:
    friend class CSectorMap;

    CSector(CSectorMap* map, uint32_t idLow, uint32_t idHigh);

    uint32_t m_idLow;
    uint32_t m_idHigh;
    CSector* m_nextInList = nullptr;
    CSector* m_nextInBucket = nullptr;
    uint32_t m_bucket;
    CArrayOf<SSectorId> m_neighbours;
    COrientedBox m_area;
};

} // namespace kv
