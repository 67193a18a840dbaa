#include "core/dynamic_array.h"

#include <algorithm>

#include "core/growth.h"
#include "core/module_memory.h"
#include "kv/IMemory.h"

namespace kv {

bool CDynamicArray::ResizeStorage(uint64_t capacity)
{
    if (capacity == 0) {
        FreeData();
        return true;
    }
    // Byte sizes beyond 32 bits saturate, which the manager treats as out
    // of memory, instead of wrapping to a small block.
    const uint64_t bytes = capacity * m_elementSize;
    const uint32_t request = bytes > UINT32_MAX || capacity > UINT32_MAX ? UINT32_MAX : uint32_t(bytes);
    void* moved = ModuleMemory()->Realloc(m_data, request);
    // With the system object present the manager ends the process instead;
    // before it exists a failed resize leaves the array as it was.
    if (!moved)
        return false;
    m_data = static_cast<uint8_t*>(moved);
    m_capacity = uint32_t(capacity);
    return true;
}

uint32_t CDynamicArray::AddCount(uint32_t n)
{
    const uint32_t old = m_count;
    const uint64_t count = uint64_t(old) + n;
    // A count past 32 bits cannot be indexed; ADD_FAILED itself is no index.
    if (count >= ADD_FAILED)
        return ADD_FAILED;
    if (count > m_capacity) {
        // The step is only the least growth: a 2D batch gathers six vertices
        // a glyph, hundreds of thousands in a frame of much text. The doubled
        // storage is held to what a 32-bit block size can state.
        const uint64_t largest = std::max(count + m_growStep, uint64_t(UINT32_MAX) / m_elementSize);
        if (!ResizeStorage(std::min(GrownCapacity(m_capacity, count, m_growStep), largest)))
            return ADD_FAILED;
    }
    m_count = uint32_t(count);
    return old;
}

uint32_t CDynamicArray::Add(const void* element)
{
    const uint32_t index = AddCount(1);
    if (index == ADD_FAILED)
        return ADD_FAILED;
    memcpy(ElementAt(index), element, m_elementSize);
    return index;
}

void CDynamicArray::Reset(uint32_t capacity)
{
    m_count = 0;
    if (capacity != m_capacity)
        ResizeStorage(capacity);
}

void CDynamicArray::RemoveAt(uint32_t index, uint32_t n)
{
    if (n == 0 || index >= m_count)
        return;
    if (n > m_count - index)
        n = m_count - index;

    const uint32_t tail = m_count - index - n;
    if (tail)
        memmove(ElementAt(index), ElementAt(index + n), uint64_t(tail) * m_elementSize);
    m_count -= n;

    // Storage at least half in use stays: a growth doubles it, so giving
    // back less than half would be taken again by the next addition, and an
    // array alternating one addition and one removal at its capacity would
    // copy itself at every step.
    const uint64_t capacity = m_capacity;
    const uint64_t kept = m_count;
    const uint64_t spare = capacity - kept;
    const bool keepStorage = 2 * kept >= capacity || (spare <= 64 && kept != 0);
    if (!keepStorage)
        ResizeStorage(kept);
}

bool CDynamicArray::Pop(void* out)
{
    if (m_count == 0)
        return false;
    memcpy(out, ElementAt(m_count - 1), m_elementSize);
    RemoveAt(m_count - 1, 1);
    return true;
}

uint32_t CDynamicArray::RemoveValue(const void* value)
{
    const uint32_t old = m_count;
    for (uint32_t i = 0; i < m_count;) {
        if (memcmp(ElementAt(i), value, m_elementSize) == 0)
            RemoveAt(i, 1);
        else
            ++i;
    }
    return old - m_count;
}

void CDynamicArray::Reallocate()
{
    ResizeStorage(m_capacity);
}

void CDynamicArray::FreeData()
{
    if (m_data)
        ModuleMemory()->FreeRef(reinterpret_cast<void**>(&m_data));
    m_count = 0;
    m_capacity = 0;
}

void CDynamicArray::Clear()
{
    RemoveAt(0, m_count);
    FreeData();
}

} // namespace kv
