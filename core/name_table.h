#pragma once
#include <cstdint>

#include "core/module_memory.h"
#include "kv/INameTable.h"

namespace kv::core {

// Texts live in pool blocks that are only freed with the whole table; the
// hash ignores letter case so one table serves both kinds of lookup.
class CNameTable final : public INameTable, public CAllocated {
public:
    static constexpr uint32_t INITIAL_BUCKETS = 26;
    static constexpr uint32_t POOL_BLOCK_SIZE = 16376;

    static CNameTable* Create();

    void Destroy() override;
    const char* Intern(const char* text, int32_t caseSensitive) override;
    const char* Find(const char* text, int32_t caseSensitive) override;

    uint32_t GetBucketCount() const { return m_bucketCount; }
    uint32_t GetEntryCount() const { return m_entryCount; }
    uint32_t GetPoolBlockCount() const;

    static uint32_t HashName(const char* text);

private:
    struct SEntry {
        const char* text;
        SEntry* next;
    };
    struct SPoolBlock {
        SPoolBlock* next;
        uint8_t* data;
        uint32_t size;
        uint32_t used;
    };

    CNameTable() = default;
    ~CNameTable() override = default;

    SEntry* FindEntry(const char* text, int32_t caseSensitive, SEntry*** chainEnd);
    void* PoolAlloc(uint32_t bytes);
    void Grow();

    SEntry** m_buckets = nullptr;
    uint32_t m_bucketCount = 0;
    uint32_t m_entryCount = 0;
    SPoolBlock* m_pool = nullptr;
    uint32_t m_poolBlockSize = POOL_BLOCK_SIZE;
};

} // namespace kv::core
