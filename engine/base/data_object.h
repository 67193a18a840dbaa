#pragma once
// The reference counting and lookup every engine data object shares:
// created with count 1 by its creator, destroyed at 0, answering 0 and its
// own four-character code with a reference added.

#include <cstdint>

#include "core/module_memory.h"

namespace kv {

template <class Interface, uint32_t Code>
class CDataObject : public Interface, public CAllocated {
public:
    int32_t AddRef() override { return ++m_refCount; }
    int32_t Release() override
    {
        const int32_t count = --m_refCount;
        if (count == 0)
            delete this;
        return count;
    }
    void* QueryInterface(uint32_t code) override
    {
        if (code != 0 && code != Code)
            return nullptr;
        AddRef();
        return static_cast<Interface*>(this);
    }

protected:
    CDataObject() = default;
    CDataObject(const CDataObject&) = delete;
    CDataObject& operator=(const CDataObject&) = delete;

private:
    int32_t m_refCount = 1;
};

} // namespace kv
