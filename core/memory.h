#pragma once
// The process's one memory manager: a counted heap whose blocks carry a
// header and a guard word. One static instance lives in the core library.

#include <cstdint>

#include "kv/IMemory.h"

struct ISystem;

namespace kv::core {

constexpr uint32_t BLOCK_MAGIC = 0xBAADF00D;
constexpr uint32_t GUARD_WORD = 0xDEADC0DE;
constexpr uint32_t DEBUG_TRAILER_MAGIC = 0x0DEBFACE;
constexpr uint8_t FILL_BYTE = 0xCC;

// 32 bytes, so that the data behind it stays 16-byte aligned.
struct SMemoryBlockHeader {
    uint32_t requestedSize;
    uint32_t totalSize;
    SMemoryBlockHeader** link; // the pointer that points at this block
    SMemoryBlockHeader* next;  // the next-older live block
    uint32_t marker;
    uint32_t spare;
};
static_assert(sizeof(SMemoryBlockHeader) == 32);

class CMemory final : public IMemory {
public:
    constexpr CMemory() = default;

    int32_t AddRef() override;
    int32_t Release() override;
    void* QueryInterface(uint32_t code) override;
    void* Alloc(uint32_t size) override;
    void* AllocDebug(uint32_t size, const char* file, int32_t line) override;
    void* Realloc(void* data, uint32_t size) override;
    void FreeRef(void** reference) override;
    void Free(void* data) override;
    IStream* CreateMemoryStream(uint32_t initialSize, int32_t growStep, const char* name) override;
    void* ReallocDebug(void* data, uint32_t size, const char* file, int32_t line) override;
    uint32_t GetUsedMemory() override;

    // Set by the system object while it exists; out-of-memory is reported
    // through it. Returns the manager itself.
    IMemory* SetReporter(ISystem* reporter);

    uint32_t GetAllocationCount() const { return m_allocationCount; }
    int32_t GetLiveBlocks() const { return m_liveBlocks; }
    uint64_t GetLiveBytes() const { return m_liveBytes; }
    uint64_t GetPeakBytes() const { return m_peakBytes; }
    // Starts a new peak from the bytes live now, so that a test or a
    // benchmark can measure what one piece of work takes at most.
    void ResetPeak() { m_peakBytes = m_liveBytes; }
    const SMemoryBlockHeader* GetNewestBlock() const { return m_head; }

    static SMemoryBlockHeader* HeaderOf(void* data);

private:
    void* AllocateBlock(uint32_t requested, uint64_t extra);
    void ReleaseBlock(SMemoryBlockHeader* header);
    template <class Allocate>
    void* Reallocate(void* data, uint32_t size, Allocate allocate);

    uint32_t m_name = 0x6e69616d; // "main"
    uint32_t m_allocationCount = 0;
    int32_t m_liveBlocks = 0;
    // Kept in 64 bits so that many large blocks cannot wrap the sums.
    uint64_t m_liveBytes = 0;
    uint64_t m_peakBytes = 0;
    SMemoryBlockHeader* m_head = nullptr;
    // Counted by hand, not on the counting base: the manager is a static
    // object that outlives every holder, its count only informs (IMemory's
    // contract), so neither the base's destruction at the last release nor
    // its check of a release past the last applies.
    int32_t m_refCount = 1;
    ISystem* m_reporter = nullptr; // the system object, which clears it before it goes
};

CMemory& StaticMemory();

} // namespace kv::core
