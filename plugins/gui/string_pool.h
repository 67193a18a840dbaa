#pragma once
// Shared reference-counted texts in an open-addressed table that grows when
// a probe runs past its last slot: by at least doubling, and never by fewer
// slots than its grow step.

#include <cstdint>

#include "core/module_memory.h"

namespace kv::gui {

class CStringPool : public CAllocated {
public:
    static constexpr uint32_t NOT_FOUND = 0xFFFFFFFFu;

    // A capacity of 0 gives 100 slots.
    CStringPool(uint32_t capacity, uint32_t growStep);
    virtual ~CStringPool();
    CStringPool(const CStringPool&) = delete;
    CStringPool& operator=(const CStringPool&) = delete;

    // The pooled copy with one more reference; null for null text or when
    // no room can be had.
    virtual const char* Add(const char* text);
    // The references left; 0 when the text is not pooled.
    virtual int32_t Release(const char* text);

    static uint32_t Hash(const char* text);
    // The slot holding the text, or NOT_FOUND.
    uint32_t Find(const char* text) const;

    uint32_t Capacity() const { return m_capacity; }
    uint32_t Used() const { return m_used; }
    int32_t CountAt(uint32_t slot) const { return slot < m_capacity ? m_counts[slot] : 0; }

private:
    // The first free slot of the probe from the hash, or NOT_FOUND when the
    // probe runs past the last slot.
    static uint32_t FreeSlot(const char* text, const int32_t* counts, uint32_t capacity);
    bool Grow();

    uint32_t m_capacity;
    uint32_t m_used = 0;
    uint32_t m_growStep;
    char** m_texts = nullptr;
    int32_t* m_counts = nullptr;
};

} // namespace kv::gui
