#include "core/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/module_memory.h"
#include "core/streams_seam.h"
#include "kv/ISystem.h"

namespace kv::core {
namespace {

constexpr uint64_t kHeaderSize = sizeof(SMemoryBlockHeader);
constexpr uint64_t kGuardSize = 4;
constexpr uint64_t kTrailerFixedSize = 20;

constinit CMemory s_memory;

// The core library allocates through its own static manager from the start.
[[maybe_unused]] const bool s_moduleMemorySet = (SetModuleMemory(&s_memory), true);

void Store32(uint8_t* at, uint32_t value)
{
    memcpy(at, &value, sizeof(value));
}

} // namespace

CMemory& StaticMemory()
{
    return s_memory;
}

SMemoryBlockHeader* CMemory::HeaderOf(void* data)
{
    return reinterpret_cast<SMemoryBlockHeader*>(static_cast<uint8_t*>(data) - kHeaderSize);
}

int32_t CMemory::AddRef()
{
    return ++m_refCount;
}

int32_t CMemory::Release()
{
    return --m_refCount;
}

void* CMemory::QueryInterface(uint32_t code)
{
    return code == 0 || code == FourCC("IMEM") ? this : nullptr;
}

// Inlined into both allocation paths: the manager's own work per block
// must stay small beside the heap call.
[[gnu::always_inline]] inline void* CMemory::AllocateBlock(uint32_t requested, uint64_t extra)
{
    const uint64_t total = (kHeaderSize + requested + extra + 7) & ~uint64_t(7);
    // The header keeps the total in 32 bits: anything larger is out of memory.
    void* raw = total <= UINT32_MAX ? malloc(total) : nullptr;
    if (!raw) {
        if (m_reporter)
            m_reporter->FatalError("Out of memory!\n%u bytes requested (%6.3f MB)", requested,
                                   double(requested) / 1048576.0);
        return nullptr;
    }

    auto* header = static_cast<SMemoryBlockHeader*>(raw);
    header->requestedSize = requested;
    header->totalSize = uint32_t(total);
    header->link = &m_head;
    header->next = m_head;
    header->marker = BLOCK_MAGIC;
    header->spare = 0;
    if (m_head)
        m_head->link = &header->next;
    m_head = header;

    ++m_allocationCount;
    ++m_liveBlocks;
    m_liveBytes += total;
    m_peakBytes = std::max(m_peakBytes, m_liveBytes);

    memset(header + 1, FILL_BYTE, total - kHeaderSize);
    return header + 1;
}

void* CMemory::Alloc(uint32_t size)
{
    const uint32_t requested = size ? size : 1;
    auto* data = static_cast<uint8_t*>(AllocateBlock(requested, kGuardSize));
    if (data)
        Store32(data + requested, GUARD_WORD);
    return data;
}

void* CMemory::AllocDebug(uint32_t size, const char* file, int32_t line)
{
    const uint32_t requested = size ? size : 1;
    const uint32_t nameLength = file ? uint32_t(strlen(file) + 1) : 0;
    auto* data = static_cast<uint8_t*>(AllocateBlock(requested, kTrailerFixedSize + nameLength));
    if (!data)
        return nullptr;
    uint8_t* trailer = data + requested;
    Store32(trailer, GUARD_WORD);
    Store32(trailer + 4, DEBUG_TRAILER_MAGIC);
    Store32(trailer + 8, size);
    Store32(trailer + 12, uint32_t(line));
    Store32(trailer + 16, nameLength);
    if (nameLength)
        memcpy(trailer + 20, file, nameLength);
    return data;
}

template <class Allocate>
void* CMemory::Reallocate(void* data, uint32_t size, Allocate allocate)
{
    if (!data)
        return allocate(size);
    if (size == 0) {
        Free(data);
        return nullptr;
    }
    // The block always moves, also when it shrinks or keeps its size.
    void* moved = allocate(size);
    if (!moved)
        return nullptr;
    memcpy(moved, data, std::min(HeaderOf(data)->requestedSize, size));
    Free(data);
    return moved;
}

void* CMemory::Realloc(void* data, uint32_t size)
{
    return Reallocate(data, size, [this](uint32_t n) { return Alloc(n); });
}

void* CMemory::ReallocDebug(void* data, uint32_t size, const char* file, int32_t line)
{
    return Reallocate(data, size, [&](uint32_t n) { return AllocDebug(n, file, line); });
}

[[gnu::always_inline]] inline void CMemory::ReleaseBlock(SMemoryBlockHeader* header)
{
    *header->link = header->next;
    if (header->next)
        header->next->link = header->link;
    m_liveBytes -= header->totalSize;
    free(header);
    --m_liveBlocks;
}

void CMemory::FreeRef(void** reference)
{
    if (!reference || !*reference)
        return;
    ReleaseBlock(HeaderOf(*reference));
    *reference = nullptr;
}

void CMemory::Free(void* data)
{
    if (data)
        ReleaseBlock(HeaderOf(data));
}

IStream* CMemory::CreateMemoryStream(uint32_t initialSize, int32_t growStep, const char* name)
{
    return NewMemoryStream(this, initialSize, growStep, name);
}

uint32_t CMemory::GetUsedMemory()
{
    return m_liveBytes > UINT32_MAX ? UINT32_MAX : uint32_t(m_liveBytes);
}

IMemory* CMemory::SetReporter(ISystem* reporter)
{
    m_reporter = reporter;
    return this;
}

} // namespace kv::core
