#pragma once
// The engine's one growable array: elements of a fixed byte size stored
// contiguously in an IMemory block, growing by at least doubling its
// storage and never by fewer than 25 elements.
// Elements are plain bytes: nothing is constructed, copied by operator or
// destroyed.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kv/Check.h"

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
    // Count 0, the storage kept as it is for the next additions.
    void EmptyKeepingStorage() { m_count = 0; }
    // Removes n elements from index on (a range past the count is clamped),
    // then gives storage back under the shrink rule: storage less than half
    // in use shrinks to the count, unless no more than 64 elements are spare
    // and some are left.
    void RemoveAt(uint32_t index, uint32_t n);
    // Removes the last element and copies it to out; an empty array leaves
    // out untouched and gives false.
    bool Pop(void* out);
    // Removes every element equal to the given one; returns how many went.
    uint32_t RemoveValue(const void* value);
    void Reallocate();
    void FreeData();
    void Clear();

    // The untyped array read and written as T. A T of another size than the
    // element is refused: At is a failed check, AddValue gives ADD_FAILED,
    // PopValue gives T{} and RemoveEvery 0, each leaving the array as it was,
    // so no element is read or written past its end.
    template <class T>
    T& At(uint32_t index) const
    {
        KV_CHECK(sizeof(T) == m_elementSize);
        KV_CHECK(index < m_count);
        return *static_cast<T*>(ElementAt(index));
    }
    template <class T>
    uint32_t AddValue(const T& value)
    {
        return sizeof(T) == m_elementSize ? Add(&value) : ADD_FAILED;
    }
    template <class T>
    T PopValue()
    {
        T value{};
        if (sizeof(T) == m_elementSize)
            Pop(&value);
        return value;
    }
    template <class T>
    uint32_t RemoveEvery(const T& value)
    {
        return sizeof(T) == m_elementSize ? RemoveValue(&value) : 0;
    }

private:
    bool ResizeStorage(uint64_t capacity);

    uint32_t m_elementSize;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    uint32_t m_growStep = GROW_STEP;
    uint8_t* m_data = nullptr;
};

// The operations of a dynamic array whose elements are all T, taking and
// giving T. Self hands over the array through Storage(), null when there is
// none to see. An index past the count is a failed check.
template <class T, class Self>
class CTypedArray {
    static_assert(std::is_trivially_copyable_v<T>, "the array moves its elements as plain bytes");

public:
    uint32_t GetCount() const
    {
        const CDynamicArray* array = Storage();
        return array ? array->GetCount() : 0;
    }
    uint32_t GetCapacity() const
    {
        const CDynamicArray* array = Storage();
        return array ? array->GetCapacity() : 0;
    }
    T& At(uint32_t index)
    {
        KV_CHECK(index < GetCount());
        return *static_cast<T*>(Storage()->ElementAt(index));
    }
    const T& At(uint32_t index) const
    {
        KV_CHECK(index < GetCount());
        return *static_cast<const T*>(Storage()->ElementAt(index));
    }
    // The elements in a row; null while there is no storage.
    T* GetData() { return Storage() ? static_cast<T*>(Storage()->ElementAt(0)) : nullptr; }
    const T* GetData() const { return Storage() ? static_cast<const T*>(Storage()->GetData()) : nullptr; }

    // As CDynamicArray::Add: the index of the new element or ADD_FAILED.
    uint32_t Add(const T& value)
    {
        CDynamicArray* array = Storage();
        return array ? array->Add(&value) : CDynamicArray::ADD_FAILED;
    }
    uint32_t AddCount(uint32_t n)
    {
        CDynamicArray* array = Storage();
        return array ? array->AddCount(n) : CDynamicArray::ADD_FAILED;
    }
    // Removes and gives the last element. The array must not be empty; an
    // empty one gives T{} where checks are compiled out.
    T Pop()
    {
        KV_CHECK(GetCount() > 0);
        T value{};
        if (CDynamicArray* array = Storage())
            array->Pop(&value);
        return value;
    }
    uint32_t RemoveValue(const T& value)
    {
        CDynamicArray* array = Storage();
        return array ? array->RemoveValue(&value) : 0;
    }
    void RemoveAt(uint32_t index, uint32_t n)
    {
        if (CDynamicArray* array = Storage())
            array->RemoveAt(index, n);
    }
    void Reset(uint32_t capacity)
    {
        if (CDynamicArray* array = Storage())
            array->Reset(capacity);
    }
    void EmptyKeepingStorage()
    {
        if (CDynamicArray* array = Storage())
            array->EmptyKeepingStorage();
    }
    void FreeData()
    {
        if (CDynamicArray* array = Storage())
            array->FreeData();
    }
    void Clear()
    {
        if (CDynamicArray* array = Storage())
            array->Clear();
    }

private:
    CDynamicArray* Storage() { return static_cast<Self*>(this)->Storage(); }
    const CDynamicArray* Storage() const { return static_cast<const Self*>(this)->Storage(); }
};

// A dynamic array of T: its element size is sizeof(T) from the start.
template <class T>
class CArrayOf : public CTypedArray<T, CArrayOf<T>> {
public:
    // The array itself, for the interfaces that pass arrays untyped.
    CDynamicArray& Untyped() { return m_array; }
    const CDynamicArray& Untyped() const { return m_array; }

private:
    friend class CTypedArray<T, CArrayOf<T>>;
    CDynamicArray* Storage() { return &m_array; }
    const CDynamicArray* Storage() const { return &m_array; }

    CDynamicArray m_array{sizeof(T)};
};

// A typed view of an array made elsewhere, as one handed over untyped
// through an interface. The element size is checked once, here: over an
// array of another element size the view sees no elements and refuses
// additions, and IsValid says so.
template <class T>
class CArrayView : public CTypedArray<T, CArrayView<T>> {
public:
    explicit CArrayView(CDynamicArray& array) : m_array(array.GetElementSize() == sizeof(T) ? &array : nullptr) {}
    bool IsValid() const { return m_array != nullptr; }

private:
    friend class CTypedArray<T, CArrayView<T>>;
    CDynamicArray* Storage() { return m_array; }
    const CDynamicArray* Storage() const { return m_array; }

    CDynamicArray* m_array;
};

} // namespace kv
