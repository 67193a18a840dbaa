#pragma once
// The engine's one growable array: elements of a fixed byte size stored
// contiguously in an IMemory block, growing by 25 elements at a time.
// Elements are plain bytes: nothing is constructed, copied by operator or
// destroyed.

#include <cstdint>
#include <cstring>

namespace kv {

class CDynamicArray {
public:
    static constexpr uint32_t GROW_STEP = 25;
    // What AddCount and Add give when the storage cannot grow.
    static constexpr uint32_t ADD_FAILED = UINT32_MAX;

    explicit CDynamicArray(uint32_t elementSize = 4) : m_elementSize(elementSize) {}
    // count elements, uninitialised, in storage of exactly that many; none
    // when the storage cannot be had.
    CDynamicArray(uint32_t count, uint32_t elementSize) : m_elementSize(elementSize)
    {
        Reset(count);
        AddCount(count);
    }
    ~CDynamicArray() { Clear(); }
    CDynamicArray(const CDynamicArray&) = delete;
    CDynamicArray& operator=(const CDynamicArray&) = delete;

    void* ElementAt(uint32_t index) const { return m_data + uint64_t(index) * m_elementSize; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetElementSize() const { return m_elementSize; }
    const void* GetData() const { return m_data; }

    // Grows the count by n (storage grows when needed) and returns the first
    // new index, or ADD_FAILED with the array unchanged when it cannot grow.
    // The new elements are not initialised.
    uint32_t AddCount(uint32_t n);
    // Appends one element of the array's element size; returns its index or
    // ADD_FAILED.
    uint32_t Add(const void* element);
    // Count 0 and storage of exactly the given capacity.
    void Reset(uint32_t capacity);
    // Storage for at least capacity elements, the elements kept; false with
    // the array unchanged when it cannot be had. Lets a caller that may add
    // very many elements grow in proportion instead of in fixed steps.
    bool Reserve(uint32_t capacity) { return capacity <= m_capacity || ResizeStorage(capacity); }
    // Removes n elements from index on (a range past the count is clamped),
    // then gives storage back under the shrink rule.
    void RemoveAt(uint32_t index, uint32_t n);
    // Removes the last element and copies it to out; an empty array leaves
    // out untouched and gives false.
    bool Pop(void* out);
    // Removes every element equal to the given one; returns how many went.
    uint32_t RemoveValue(const void* value);
    void Reallocate();
    void FreeData();
    void Clear();

    template <class T>
    T& At(uint32_t index) const
    {
        return *static_cast<T*>(ElementAt(index));
    }
    template <class T>
    uint32_t AddValue(const T& value)
    {
        static_assert(sizeof(T) <= 64);
        return Add(&value);
    }
    template <class T>
    T PopValue()
    {
        T value{};
        Pop(&value);
        return value;
    }
    template <class T>
    uint32_t RemoveEvery(const T& value)
    {
        return RemoveValue(&value);
    }

private:
    bool ResizeStorage(uint64_t capacity);

    uint32_t m_elementSize;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    uint32_t m_growStep = GROW_STEP;
    uint8_t* m_data = nullptr;
};

} // namespace kv
