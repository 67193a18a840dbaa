/*
 * Keeps the sectors of a world and finds them by id or by point. A sector links itself into the
 * map's list and into one bucket chain while it is constructed, and its destructor takes it out of
 * both. The chains run through the sectors' own next fields, and Clear gives up the references
 * that the list stands for.
 */
#include "engine/scene/sector_map.h"

#include <cstdio>

#include "engine/scene/scene_services.h"
#include "kv/Ref.h"

namespace kv {

CSectorMap::CSectorMap(ISceneServices* services) : m_services(CRef<ISceneServices>::Share(services)) {}

CSectorMap::~CSectorMap() = default;

const char* CSectorMap::GetName()
{
    return m_name.GetData();
}

int32_t CSectorMap::SetName(const char* name)
{
    m_name = CEngineString(name);
    return 1;
}

CSector* CSectorMap::FindSector(uint32_t idLow, uint32_t idHigh) const
{
    // Ids that differ only in the high word share a bucket, so both words are compared. A low word
    // of 0x12345 gives (0x230 + 0x1) ^ 0x345 = 0x174.
    for (CSector* sector = m_buckets[SectorHash(idLow, idHigh)]; sector; sector = sector->m_nextInBucket) {
        if (sector->m_idLow == idLow && sector->m_idHigh == idHigh)
            return sector;
    }
    return nullptr;
}

CSector* CSectorMap::FindSectorAt(const CVector3* point) const
{
    // Where areas overlap, the sector created last wins.
    for (CSector* sector = m_sectors; sector; sector = sector->m_nextInList) {
        if (sector->m_area.ContainsPoint(*point))
            return sector;
    }
    return nullptr;
}

CSector* CSectorMap::CreateSector(CSectorMap* map, uint32_t idLow, uint32_t idHigh, COrientedBox area)
{
    if (!map)
        return nullptr;
    auto* sector = new CSector(map, idLow, idHigh);
    if (!sector)
        return nullptr;
    sector->m_area = area;
    return sector;
}

void CSectorMap::Clear()
{
    // When the sectors hold the map's last references, the last sector's
    // release would destroy the map in the middle of the walk; the map keeps
    // itself alive until the walk is done.
    const CRef<CSectorMap> keep = CRef<CSectorMap>::Share(this);
    while (m_sectors) {
        CSector* sector = m_sectors;
        // Unlinking moves m_sectors on, so the loop ends even when a sector outlives its release
        // because someone else holds it.
        Unlink(sector);
        sector->Release();
    }
}

namespace {

// Takes the sector out of a singly linked chain; a sector not found is left alone.
void UnlinkFromChain(CSector*& head, CSector* sector, CSector* CSector::*next)
{
    // The walk holds the address of the pointer leading to each sector, so removing the head needs
    // no special case.
    for (CSector** link = &head; *link; link = &((*link)->*next)) {
        if (*link == sector) {
            *link = sector->*next;
            sector->*next = nullptr;
            return;
        }
    }
}

} // namespace

void CSectorMap::Unlink(CSector* sector)
{
    UnlinkFromChain(m_sectors, sector, &CSector::m_nextInList);
    UnlinkFromChain(m_buckets[sector->m_bucket], sector, &CSector::m_nextInBucket);
}

CSector::CSector(CSectorMap* map, uint32_t idLow, uint32_t idHigh)
    : CSceneObject(map), m_idLow(idLow), m_idHigh(idHigh), m_bucket(SectorHash(idLow, idHigh))
{
    for (CVector3& axis : m_area.axes)
        axis = CVector3();
    m_type = TYPE;
    char name[16];
    // The low word is printed signed: 0xFFFFFFFF gives "-1". The longest text, "-2147483648",
    // needs 12 bytes with its terminator.
    std::snprintf(name, sizeof(name), "%d", int32_t(idLow));
    SetName(name);
    m_nextInList = map->m_sectors;
    map->m_sectors = this;
    m_nextInBucket = map->m_buckets[m_bucket];
    map->m_buckets[m_bucket] = this;
}

CSector::~CSector()
{
    // Changes nothing after Clear, which has unlinked the sector already. The base destructor,
    // which drops m_world, runs only after this one.
    m_world->Unlink(this);
    m_neighbours.Clear();
}

uint32_t CSector::AddNeighbour(uint32_t idLow, uint32_t idHigh)
{
    if (HasNeighbour(idLow, idHigh))
        return 1;
    return m_neighbours.Add(SSectorId{idLow, idHigh});
}

int32_t CSector::HasNeighbour(uint32_t idLow, uint32_t idHigh) const
{
    for (uint32_t i = 0; i < m_neighbours.GetCount(); ++i) {
        const SSectorId& id = m_neighbours.At(i);
        if (id.low == idLow && id.high == idHigh)
            return 1;
    }
    return 0;
}

} // namespace kv
