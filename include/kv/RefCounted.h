#pragma once
// The reference counting every counted object of the engine shares: made
// with one reference (its creator's), AddRef and Release return the new
// count, and the last Release destroys the object through its virtual
// destructor, so that its storage goes back the way it came (the class's
// own operator delete, for engine objects the module's IMemory). What
// QueryInterface answers, and whether it adds a reference, stays with each
// class.

#include <atomic>
#include <cstdint>
#include <utility>

#include "kv/Check.h"

namespace kv {

// The count of an object used from one thread.
class CPlainCount {
public:
    CPlainCount() = default;
    CPlainCount(const CPlainCount&) = delete;
    CPlainCount& operator=(const CPlainCount&) = delete;

    // Adds one; returns the new count.
    int32_t Add() { return ++m_value; }
    // Takes one away; returns what is left, 0 when the last went. A drop
    // past 0 stops the checked build.
    int32_t Drop()
    {
        const int32_t left = --m_value;
        KV_CHECK(left >= 0);
        return left;
    }
    // The present count, for tests and checks only.
    int32_t Get() const { return m_value; }

private:
    int32_t m_value = 1;
};

// The count of an object whose references are taken and dropped on several
// threads. The last drop sees every write the other holders made before
// theirs.
class CAtomicCount {
public:
    CAtomicCount() = default;
    CAtomicCount(const CAtomicCount&) = delete;
    CAtomicCount& operator=(const CAtomicCount&) = delete;

    // Adds one; returns the new count.
    int32_t Add() { return m_value.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Takes one away; returns what is left, 0 when the last went. A drop
    // past 0 stops the checked build.
    int32_t Drop()
    {
        const int32_t left = m_value.fetch_sub(1, std::memory_order_acq_rel) - 1;
        KV_CHECK(left >= 0);
        return left;
    }
    // The count at some moment; another thread may change it at once.
    int32_t Get() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_value{1};
};

// The root of counted classes that implement no interface of their own
// above them (the device objects, the scene graph's base).
template <class CountType>
class ICounted {
public:
    // Adds a reference; returns the new count.
    virtual CountType AddRef() = 0;
    // Drops a reference; at 0 the object is destroyed and 0 is returned.
    virtual CountType Release() = 0;

protected:
    virtual ~ICounted() = default;
};

// Implements Interface's AddRef and Release over Count. The count is
// returned in the type the interface declares.
template <class Interface, class Count = CPlainCount>
class CCounted : public Interface {
public:
    using CountType = decltype(std::declval<Interface&>().AddRef());

    // Adds a reference; returns the new count.
    CountType AddRef() override { return CountType(m_count.Add()); }
    // Drops a reference; the last one destroys the object through its
    // virtual destructor, and 0 is returned. The object must not be touched
    // after a Release that returned 0.
    CountType Release() override
    {
        const int32_t left = m_count.Drop();
        if (left == 0)
            delete this;
        return CountType(left);
    }
    // The present count, for tests and checks only.
    CountType GetRefCount() const { return CountType(m_count.Get()); }

protected:
    // With one reference, its creator's.
    CCounted() = default;
    // Pure, so that a count is never a whole object of its own: the compiler
    // then never guesses that the last release destroys a bare base and
    // frees it through the global operator delete instead of the class's.
    ~CCounted() override = 0;
    CCounted(const CCounted&) = delete;
    CCounted& operator=(const CCounted&) = delete;

private:
    Count m_count;
};

template <class Interface, class Count>
CCounted<Interface, Count>::~CCounted() = default;

} // namespace kv
