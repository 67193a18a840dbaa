#pragma once
// The reference counting and lookup every engine data object shares:
// created with count 1 by its creator, destroyed at 0, answering 0 and its
// own four-character code with a reference added.

#include <cstdint>

#include "core/module_memory.h"
#include "kv/RefCounted.h"

namespace kv {

template <class Interface, uint32_t Code>
class CDataObject : public CCounted<Interface>, public CAllocated {
public:
    void* QueryInterface(uint32_t code) override
    {
        if (code != 0 && code != Code)
            return nullptr;
        this->AddRef();
        return static_cast<Interface*>(this);
    }
};

} // namespace kv
