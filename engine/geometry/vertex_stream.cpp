/*
 * Stores vertices in one block of module memory, measured by a stride in bytes, a count and a
 * capacity in vertices. SetStreamDecl derives the stride, and SetData or AppendData then size
 * their blocks with it, so the declaration has to come before the data. SetData replaces the block
 * with an exact one, while AppendData keeps spare room for later calls. Both raise the version, by
 * which a reader can tell that its copy is stale.
 */
#include "engine/geometry/vertex_stream.h"

#include <algorithm>
#include <cstring>

#include "core/dynamic_array.h"
#include "engine/base/resource_id.h"
#include "kv/IMemory.h"

namespace kv {
namespace {

// A block for count vertices, sized in 64 bits; null for 0 bytes and for
// sizes an IMemory block cannot hold.
uint8_t* AllocateVertices(uint64_t count, uint32_t stride, bool& refused)
{
    // A null return alone is ambiguous: refused tells a failed or oversized request from a stride
    // of 0, which needs no block.
    const uint64_t bytes = count * stride;
    refused = bytes > UINT32_MAX;
    if (refused || bytes == 0)
        return nullptr;
    auto* block = static_cast<uint8_t*>(ModuleMemory()->Alloc(uint32_t(bytes)));
    refused = !block;
    return block;
}

} // namespace

uint32_t StreamComponentSize(uint32_t type)
{
    // The type value is the index, so reordering the entries changes the stride of every
    // declaration.
    static constexpr uint32_t sizes[] = {16, 12, 8, 4, 4, 2, 4};
    return type < sizeof(sizes) / sizeof(sizes[0]) ? sizes[type] : 0;
}

CVertexStream::CVertexStream() : m_id(NewResourceId(RESOURCE_VERTEX_STREAM)) {}

CVertexStream::~CVertexStream()
{
    FreeData();
}

void CVertexStream::FreeData()
{
    if (m_data)
        ModuleMemory()->Free(m_data);
    m_data = nullptr;
    m_count = 0;
    m_capacity = 0;
}

uint32_t CVertexStream::GetData(void* destination, uint32_t first, uint32_t count)
{
    if (first >= m_count || !m_data)
        return 0;
    // Subtracting is valid because first < m_count holds here: with 10 vertices, first 8 and count
    // 5 become 2 vertices.
    if (count > m_count - first)
        count = m_count - first;
    const uint32_t bytes = count * m_stride;
    if (bytes)
        memcpy(destination, m_data + uint64_t(first) * m_stride, bytes);
    return bytes;
}

void CTypedVertexStream::SetStreamDecl(IStreamDeclaration* declaration)
{
    if (!declaration)
        return;
    CArrayOf<SStreamComponent> components;
    declaration->GetStream(&components.Untyped(), 0);
    uint32_t stride = 0;
    // Types outside the table add 0. Types 1, 4 and 2 give 12 + 4 + 8 = 24 bytes.
    for (uint32_t i = 0; i < components.GetCount(); ++i)
        stride += StreamComponentSize(components.At(i).type);
    m_stride = stride;
}

uint32_t CTypedVertexStream::SetData(uint32_t count, const void* source)
{
    // The old block goes first, so a refused allocation leaves the stream empty rather than with
    // its former data.
    FreeData();
    // A count without a source stays 0: the kernel would read count × stride
    // bytes from no data.
    if (source && count) {
        bool refused = false;
        m_data = AllocateVertices(count, m_stride, refused);
        if (!refused) {
            m_count = count;
            m_capacity = count;
            if (m_data)
                memcpy(m_data, source, uint64_t(count) * m_stride);
        }
    }
    return ++m_version;
}

void CVertexBuffer::AppendData(uint32_t count, const void* source)
{
    if (count && !source)
        return;
    const uint64_t total = uint64_t(m_count) + count;
    if (total > UINT32_MAX)
        return;
    const uint64_t oldBytes = uint64_t(m_count) * m_stride;
    if (total > m_capacity || !m_data) {
        constexpr uint64_t MIN_CAPACITY = 64;
        // The largest of need, growth and minimum wins: a first append of 10 gets room for 64, and
        // one vertex more than a full 64 gets 64 + 32 = 96.
        uint64_t room = std::max({total, uint64_t(m_capacity) + m_capacity / 2, MIN_CAPACITY});
        bool refused = false;
        uint8_t* block = AllocateVertices(room, m_stride, refused);
        // Where the grown block is too large, the exact one may still do.
        if (refused && room > total) {
            room = total;
            block = AllocateVertices(room, m_stride, refused);
        }
        // No member has changed yet, so a refusal keeps the old vertices, count and version.
        if (refused)
            return;
        if (block && m_data && oldBytes)
            memcpy(block, m_data, oldBytes);
        if (m_data)
            ModuleMemory()->Free(m_data);
        m_data = block;
        // With a stride of 0 there is no block; the count still grows, but no capacity is claimed.
        m_capacity = block ? uint32_t(room) : 0;
    }
    if (count && m_data)
        memcpy(m_data + oldBytes, source, uint64_t(count) * m_stride);
    m_count = uint32_t(total);
    ++m_version;
}

} // namespace kv
