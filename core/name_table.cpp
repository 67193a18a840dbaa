#include "core/name_table.h"

#include <array>
#include <cstring>

#include "kv/IMemory.h"

namespace kv::core {
namespace {

// ASCII folding, as the C locale's tolower does.
constexpr uint8_t LowerAscii(uint8_t c)
{
    return c >= 'A' && c <= 'Z' ? uint8_t(c + ('a' - 'A')) : c;
}

constexpr std::array<uint8_t, 256> MakeHashTable()
{
    std::array<uint8_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t l = LowerAscii(uint8_t(i));
        table[i] = uint8_t(l * l);
    }
    return table;
}

constexpr std::array<uint8_t, 256> kHashTable = MakeHashTable();

bool EqualsNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const uint8_t ca = LowerAscii(uint8_t(*a));
        if (ca != LowerAscii(uint8_t(*b)))
            return false;
        if (!ca)
            return true;
    }
}

constexpr uint32_t RoundUp(uint32_t n, uint32_t step)
{
    return (n + step - 1) / step * step;
}

} // namespace

uint32_t CNameTable::HashName(const char* text)
{
    uint32_t h = 0;
    for (const auto* c = reinterpret_cast<const uint8_t*>(text); *c; ++c)
        h = (h << 1) ^ kHashTable[*c];
    return h;
}

CNameTable* CNameTable::Create()
{
    auto* table = new CNameTable();
    if (!table)
        return nullptr;
    table->m_buckets = static_cast<SEntry**>(ModuleMemory()->Alloc(INITIAL_BUCKETS * sizeof(SEntry*)));
    if (!table->m_buckets) {
        delete table;
        return nullptr;
    }
    memset(table->m_buckets, 0, INITIAL_BUCKETS * sizeof(SEntry*));
    table->m_bucketCount = INITIAL_BUCKETS;
    return table;
}

void CNameTable::Destroy()
{
    IMemory* memory = ModuleMemory();
    while (m_pool) {
        SPoolBlock* older = m_pool->next;
        memory->Free(m_pool->data);
        memory->Free(m_pool);
        m_pool = older;
    }
    memory->FreeRef(reinterpret_cast<void**>(&m_buckets));
    delete this;
}

uint32_t CNameTable::GetPoolBlockCount() const
{
    uint32_t count = 0;
    for (const SPoolBlock* block = m_pool; block; block = block->next)
        ++count;
    return count;
}

CNameTable::SEntry* CNameTable::FindEntry(const char* text, int32_t caseSensitive, SEntry*** chainEnd)
{
    SEntry** link = &m_buckets[HashName(text) % m_bucketCount];
    for (; *link; link = &(*link)->next) {
        const char* stored = (*link)->text;
        if (caseSensitive ? strcmp(stored, text) == 0 : EqualsNoCase(stored, text))
            return *link;
    }
    if (chainEnd)
        *chainEnd = link;
    return nullptr;
}

const char* CNameTable::Find(const char* text, int32_t caseSensitive)
{
    if (!text)
        return nullptr;
    SEntry* entry = FindEntry(text, caseSensitive, nullptr);
    return entry ? entry->text : nullptr;
}

void* CNameTable::PoolAlloc(uint32_t bytes)
{
    // Pointers are stored in the pool, so pieces stay pointer-aligned.
    const uint32_t rounded = RoundUp(bytes, alignof(void*));
    if (!m_pool || m_pool->size < m_pool->used + rounded) {
        IMemory* memory = ModuleMemory();
        // A text longer than a pool block gets a block of its own size.
        const uint32_t size = rounded > m_poolBlockSize ? rounded : m_poolBlockSize;
        auto* block = static_cast<SPoolBlock*>(memory->Alloc(sizeof(SPoolBlock)));
        if (!block)
            return nullptr;
        block->data = static_cast<uint8_t*>(memory->Alloc(size));
        if (!block->data) {
            memory->Free(block);
            return nullptr;
        }
        block->size = size;
        block->used = 0;
        block->next = m_pool;
        m_pool = block;
    }
    void* piece = m_pool->data + m_pool->used;
    m_pool->used += rounded;
    return piece;
}

const char* CNameTable::Intern(const char* text, int32_t caseSensitive)
{
    if (!text)
        return nullptr;
    SEntry** chainEnd = nullptr;
    SEntry* entry = FindEntry(text, caseSensitive, &chainEnd);
    if (!entry) {
        const size_t length = strlen(text);
        if (length >= UINT32_MAX - 2 * sizeof(void*))
            return nullptr;
        entry = static_cast<SEntry*>(PoolAlloc(sizeof(SEntry)));
        char* copy = entry ? static_cast<char*>(PoolAlloc(uint32_t(length + 1))) : nullptr;
        if (!copy)
            return nullptr;
        memcpy(copy, text, length + 1);
        entry->text = copy;
        entry->next = nullptr;
        *chainEnd = entry;
        ++m_entryCount;
    }
    const char* stored = entry->text;
    if (2 * m_bucketCount < m_entryCount)
        Grow();
    return stored;
}

void CNameTable::Grow()
{
    IMemory* memory = ModuleMemory();
    const uint32_t newCount = 4 * m_bucketCount - 1;
    auto* buckets = static_cast<SEntry**>(memory->Alloc(newCount * uint32_t(sizeof(SEntry*))));
    if (!buckets)
        return;
    memset(buckets, 0, newCount * sizeof(SEntry*));
    for (uint32_t i = 0; i < m_bucketCount; ++i) {
        for (SEntry* entry = m_buckets[i]; entry;) {
            SEntry* next = entry->next;
            SEntry** bucket = &buckets[HashName(entry->text) % newCount];
            entry->next = *bucket;
            *bucket = entry;
            entry = next;
        }
    }
    memory->Free(m_buckets);
    m_buckets = buckets;
    m_bucketCount = newCount;
}

} // namespace kv::core
