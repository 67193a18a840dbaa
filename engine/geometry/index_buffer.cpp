/*
 * Owns a copy of 16-bit indices in module memory, replaced as a whole by SetData, whose version
 * count tells readers to fetch it again.
 */
#include "engine/geometry/index_buffer.h"

#include <cstring>

#include "engine/base/resource_id.h"
#include "kv/IMemory.h"

namespace kv {

CIndexBuffer::CIndexBuffer() : m_id(NewResourceId(RESOURCE_INDEX_BUFFER)) {}

CIndexBuffer::~CIndexBuffer()
{
    FreeData();
}

void CIndexBuffer::FreeData()
{
    if (m_data)
        ModuleMemory()->Free(m_data);
    m_data = nullptr;
    m_count = 0;
}

void CIndexBuffer::SetData(uint32_t count, const uint16_t* indices)
{
    // The old block goes first, so the source must not point into this buffer's own indices.
    FreeData();
    // Two bytes an index: a count whose bytes leave 32 bits is refused.
    if (count && indices && count <= UINT32_MAX / 2) {
        m_data = static_cast<uint16_t*>(ModuleMemory()->Alloc(count * 2));
        if (m_data) {
            memcpy(m_data, indices, uint64_t(count) * 2);
            m_count = count;
        }
    }
    ++m_version;
}

// The destination needs room for GetByteSize bytes; an empty buffer leaves it untouched.
uint32_t CIndexBuffer::GetData(void* destination)
{
    if (m_count == 0)
        return 0;
    memcpy(destination, m_data, uint64_t(m_count) * 2);
    return m_count * 2;
}

} // namespace kv
