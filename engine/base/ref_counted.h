#pragma once
// The reference counting of the scene graph and the sector map: a plain
// counter starting at 1, the object destroyed when it reaches 0. Unlike the
// engine data objects these answer no code of their own, only 0.

#include <cstdint>

#include "core/module_memory.h"

namespace kv {

class CRefCounted : public CAllocated {
public:
    CRefCounted() = default;
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;

    virtual uint32_t AddRef() { return ++m_refCount; }
    virtual uint32_t Release()
    {
        const uint32_t count = --m_refCount;
        if (count == 0)
            delete this;
        return count;
    }
    virtual void* QueryInterface(uint32_t id)
    {
        if (id != 0)
            return nullptr;
        AddRef();
        return this;
    }
    virtual ~CRefCounted() = default;

    uint32_t GetRefCount() const { return m_refCount; }

private:
    uint32_t m_refCount = 1;
};

} // namespace kv
