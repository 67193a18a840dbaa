/*
 * Add first looks a text up and counts up its slot when it is found; a new text is copied into the
 * first free slot from its hash onward. Texts and counts are two arrays sharing an index, and a
 * count above 0 marks a slot as used. A probe ends at the last slot, so Add may call Grow while
 * earlier slots are still free. Release undoes one Add.
 */
#include "plugins/gui/string_pool.h"

#include <cstring>

#include "core/growth.h"
#include "engine/base/heap_text.h"
#include "kv/IMemory.h"

namespace kv::gui {
namespace {

template <class T>
T* NewArray(uint32_t count)
{
    // Multiplied in 64 bits because the product may pass what Alloc's 32-bit size can hold; such a
    // count gives null.
    const uint64_t bytes = uint64_t(count) * sizeof(T);
    if (bytes > 0xFFFFFFFFu)
        return nullptr;
    auto* array = static_cast<T*>(ModuleMemory()->Alloc(uint32_t(bytes)));
    if (array)
        std::memset(static_cast<void*>(array), 0, size_t(bytes));
    return array;
}

} // namespace

CStringPool::CStringPool(uint32_t capacity, uint32_t growStep)
    : m_capacity(capacity ? capacity : 100), m_growStep(growStep ? growStep : 1)
{
    m_texts = NewArray<char*>(m_capacity);
    m_counts = NewArray<int32_t>(m_capacity);
    // Capacity 0 turns the pool off: Add and Find return before the modulo, and the destructor's
    // loop reads neither array.
    if (!m_texts || !m_counts)
        m_capacity = 0;
}

CStringPool::~CStringPool()
{
    for (uint32_t i = 0; i < m_capacity; ++i)
        if (m_counts[i] > 0)
            FreeHeapText(m_texts[i]);
    if (m_texts)
        ModuleMemory()->Free(m_texts);
    if (m_counts)
        ModuleMemory()->Free(m_counts);
}

uint32_t CStringPool::Hash(const char* text)
{
    uint32_t hash = 0;
    for (const char* c = text; *c; ++c) {
        // The int8_t cast gives one hash whether plain char is signed or not. "ab" gives 97, then
        // 97 * 16 + 98 = 1650, which is slot 50 of 100.
        hash = hash * 16 + uint32_t(int32_t(int8_t(*c)));
        if (hash & 0xF0000000u)
            hash >>= 24;
    }
    return hash;
}

uint32_t CStringPool::Find(const char* text) const
{
    if (!text || m_capacity == 0)
        return NOT_FOUND;
    // A released text leaves a free slot inside a probe run; the texts after
    // it are still found, since a probe never wraps round.
    for (uint32_t i = Hash(text) % m_capacity; i < m_capacity; ++i)
        if (m_counts[i] > 0 && std::strcmp(m_texts[i], text) == 0)
            return i;
    return NOT_FOUND;
}

uint32_t CStringPool::FreeSlot(const char* text, const int32_t* counts, uint32_t capacity)
{
    for (uint32_t i = Hash(text) % capacity; i < capacity; ++i)
        if (counts[i] <= 0)
            return i;
    return NOT_FOUND;
}

bool CStringPool::Grow()
{
    // Every growth places each text again: a table that grew by the step
    // alone would do so every few texts once nearly full.
    uint64_t capacity = GrownFromFull(m_capacity, m_growStep);
    for (;;) {
        if (capacity > 0x3FFFFFFFu)
            return false;
        auto* texts = NewArray<char*>(uint32_t(capacity));
        auto* counts = NewArray<int32_t>(uint32_t(capacity));
        bool placed = texts && counts;
        for (uint32_t i = 0; placed && i < m_capacity; ++i) {
            if (m_counts[i] <= 0)
                continue;
            const uint32_t slot = FreeSlot(m_texts[i], counts, uint32_t(capacity));
            if (slot == NOT_FOUND) {
                placed = false;
                break;
            }
            texts[slot] = m_texts[i];
            counts[slot] = m_counts[i];
        }
        if (placed) {
            // The old arrays go once every text has its new slot. The copies themselves do not
            // move, so pointers that Add returned stay valid.
            ModuleMemory()->Free(m_texts);
            ModuleMemory()->Free(m_counts);
            m_texts = texts;
            m_counts = counts;
            m_capacity = uint32_t(capacity);
            return true;
        }
        if (texts)
            ModuleMemory()->Free(texts);
        if (counts)
            ModuleMemory()->Free(counts);
        // With both arrays there, a text ran past the end, and a larger table may still hold it.
        if (!texts || !counts)
            return false;
        capacity = GrownFromFull(capacity, m_growStep);
    }
}

const char* CStringPool::Add(const char* text)
{
    if (!text || m_capacity == 0)
        return nullptr;
    const uint32_t found = Find(text);
    if (found != NOT_FOUND) {
        ++m_counts[found];
        return m_texts[found];
    }
    // Find has searched the whole run, so reusing a slot released early in it cannot pool the text
    // twice.
    uint32_t slot = FreeSlot(text, m_counts, m_capacity);
    while (slot == NOT_FOUND) {
        if (!Grow())
            return nullptr;
        slot = FreeSlot(text, m_counts, m_capacity);
    }
    char* copy = CopyHeapText(text);
    if (!copy)
        return nullptr;
    m_texts[slot] = copy;
    m_counts[slot] = 1;
    ++m_used;
    return copy;
}

int32_t CStringPool::Release(const char* text)
{
    const uint32_t slot = Find(text);
    if (slot == NOT_FOUND)
        return 0;
    // The caller may pass the pooled copy itself, so text is not read after this free.
    if (--m_counts[slot] == 0) {
        FreeHeapText(m_texts[slot]);
        m_texts[slot] = nullptr;
        --m_used;
    }
    return m_counts[slot];
}

} // namespace kv::gui
